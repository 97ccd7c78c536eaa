#pragma once
// Hiding spots: a bed or a table with a trigger volume round it. The player walking in brings
// up the Hide button; hiding switches the player's object off (so nothing that looks for the
// "Player" tag finds it) and lets the spot's hiding camera take over the view, with only the
// Show button on screen; Show puts the player back where it stood.
//   HIdeScript    places its camera by the spot's tag ("table" 0.7, "bed" 3.3 high) and turns
//                 the player to a fixed heading (150 degrees), level, on coming out.
//   HIdeScript1   always places the camera 3.75 high and leaves the view as it was.
// While hidden the player may look round from the spot, within limits either way of the
// camera's own placement (the look input, or the pointer's place on the screen), and the
// level's on-screen controls are away even when the spot lists none.
#include "platform/world.h"

#include <vector>

namespace nl {

class HIdeScript1 : public Behaviour {
    NL_BINDING(HIdeScript1)
public:
    Ref<SceneObject> HideCamera;   ///< switched on while the player hides
    Ref<SceneObject> mYPlayer;     ///< found on the first frame: the object tagged "Player"
    Ref<SceneObject> HideButton;
    Ref<SceneObject> ShowButton;
    std::vector<Ref<SceneObject>> GamePlayButtons;  ///< hidden while the player hides
    float lookYawLimit = 60;     ///< degrees either way of the camera's placement, while hidden
    float lookPitchLimit = 30;   ///< degrees up and down

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void HideIt();
    virtual void SHowIt();

    bool hidden() const { return hidden_; }
    float lookYaw() const { return yaw_; }
    float lookPitch() const { return pitch_; }

protected:
    /// Where the enter step puts the hiding camera; false leaves it where the level put it.
    virtual bool cameraHeight(float& y) const;
    void comeOut();

private:
    bool hidden_ = false;
    Quat baseRotation_{1, 0, 0, 0};
    float yaw_ = 0, pitch_ = 0;          // the look, degrees from the placement
    float inputYaw_ = 0, inputPitch_ = 0;
    Vec2 pointerAtHide_{0};
    bool pointerMoved_ = false;
    std::vector<Ref<SceneObject>> controlsHidden_;  // the level's controls this spot put away
};

class HIdeScript : public HIdeScript1 {
    NL_BINDING(HIdeScript)
public:
    Ref<SceneObject> CamHolder;  ///< kept for the level's data; nothing reads it
    Ref<SceneObject> MouseLk;    ///< the view object with the vertical mouse-look

    void SHowIt() override;

protected:
    bool cameraHeight(float& y) const override;
};

}  // namespace nl
