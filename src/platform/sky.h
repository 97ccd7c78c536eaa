#pragma once
// The sky kit: the scene's sky material. The game changes the sky through one float property,
// "_AtmosphereThickness" (0 is the night sky levels start with). The front end reads the
// material and the colours below to draw the sky.
//
// A scene may set the starting values: "settings": {"sky.atmosphereThickness": 1}.
#include "platform/rendering.h"
#include "platform/world.h"

namespace nl {

class Sky : public Service {
public:
    explicit Sky(World& w);
    /// The scene's sky material; reset to the scene's settings when a scene loads.
    Material& material();
    float atmosphereThickness() { return material().getFloat("_AtmosphereThickness", 1); }
    void setAtmosphereThickness(float v) { material().setFloat("_AtmosphereThickness", v); }
    /// The sky colour drawn now: night blue at 0, day at 1 and above, mixed between.
    Color skyColor();

    void onSceneLoaded() override;

private:
    World& world_;
    Material material_{"Sky"};
};

}  // namespace nl
