#pragma once
// Screen overlays and the frame counter:
//   ShowTexture   lays a picture (the blood splash) over the whole screen in the screen pass
//                 for the first 2 s of game time after its object first comes to life.
//   FrameCounter  counts the frames of the current second of game time, for diagnostics.
#include "platform/world.h"

#include <string>

namespace nl {

class ShowTexture : public Behaviour {
    NL_BINDING(ShowTexture)
public:
    bool show = false;          ///< the picture is drawn while true
    std::string textureToShow;  ///< asset "texture": the picture laid over the screen

    void Start() override;
    void OnGUI() override;
    /// The delayed call 2 s after the first frame.
    void offBlood();
};

class FrameCounter : public Behaviour {
    NL_BINDING(FrameCounter)
public:
    int FPS = 0;  ///< frames since the last whole second of game time

    void Start() override;
    void Update() override;

private:
    Routine count();
};

}  // namespace nl
