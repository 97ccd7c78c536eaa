#pragma once
// girl: the ghost girl. When the player walks into her trigger volume she cries, her neck's
// look-at behaviour switches on and she dissolves over ten seconds: her material's "_Progress"
// runs from 0.8 (whole) to 0 (gone). Below 0.5 the key's sparkle shows and `SchoolGirlEnd`
// plays once; below 0.01 her body and her trigger object switch off and the level's next
// trigger switches on.
#include "platform/cutscene.h"
#include "platform/physics.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

class Material;

class girl : public Behaviour {
    NL_BINDING(girl)
public:
    Ref<SceneObject> neck;            ///< carries the look-at behaviour the scare switches on
    std::string MatGirl;              ///< material; "_Progress" is the dissolve, 0.8 whole, 0 gone
    Ref<SceneObject> Girl;            ///< her body, with the audio source of her cries
    std::vector<std::string> soundclip;  ///< clips: 0 the cry at the scare, 1 the cry 2 s later
    float timer = 0;                  ///< dissolve progress: elapsed seconds / 10
    bool vanish = false;              ///< the dissolve runs (cleared on the first frame)
    Ref<SceneObject> KeySpark;        ///< the key's sparkle; may be absent
    Ref<CutscenePlayer> SchoolGirlEnd;
    Ref<SceneObject> Zombie2CutsceneTrigger;  ///< the level's next trigger; may be absent
    bool girlend = true;              ///< the cutscene has not played yet (set on the first frame)

    static constexpr float kWhole = 0.8f;      ///< "_Progress" of the whole girl
    static constexpr float kSeconds = 10;      ///< timer runs 0 to 1 over this many seconds
    static constexpr float kHalfWay = 0.5f;    ///< sparkle and cutscene below this
    static constexpr float kGone = 0.01f;      ///< gone below this
    static constexpr float kSecondCry = 2;     ///< seconds after the scare

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void playaudio();

private:
    Material& material();
};

}  // namespace nl
