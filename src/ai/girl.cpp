/*
 * Runs a timed dissolve whose state lives in a material float. OnTriggerEnter only sets `vanish`
 * and starts the sounds; Update then lowers "_Progress" each frame and picks the stage from the
 * value read back, not from `timer`. Start must therefore write the whole value first, or a
 * material left dissolved would skip the early stages.
 */
#include "ai/girl.h"

#include "platform/audio.h"
#include "platform/rendering.h"
#include "player/look_at_target.h"

namespace nl {

NL_REGISTER(girl, Behaviour)

void girl::bind(Binder<girl>& b) {
    b.field("neck", &girl::neck).require();
    b.assetField("MatGirl", &girl::MatGirl, "material").require();
    b.field("Girl", &girl::Girl).require();
    b.field("soundclip", &girl::soundclip).require();
    b.field("timer", &girl::timer).unit("elapsed dissolve seconds / 10").runtime();
    b.field("vanish", &girl::vanish).runtime();
    b.field("KeySpark", &girl::KeySpark);
    b.field("SchoolGirlEnd", &girl::SchoolGirlEnd).require();
    b.field("Zombie2CutsceneTrigger", &girl::Zombie2CutsceneTrigger);
    b.field("girlend", &girl::girlend).runtime();
    b.method("playaudio", &girl::playaudio);
    b.validate([](girl& g, World& w, std::vector<std::pair<std::string, std::string>>& out) {
        checkClips(w, g.soundclip, "soundclip", out);
    });
    // `soundclip` is read at indexes 0 and 1, so one clip is enough for the scare but not for
    // `playaudio`.
    b.lintWarnings([](girl& g, const std::vector<SceneObject*>&, std::vector<std::pair<std::string, std::string>>& out) {
        if (g.soundclip.size() < 2)
            out.emplace_back("soundclip", "needs two clips (the cry and the second cry), has " +
                                              std::to_string(g.soundclip.size()));
    });
}

Material& girl::material() {
    // An empty name would be the default material every plain renderer shares.
    if (MatGirl.empty()) throw MissingReference("MatGirl is not set");
    return world().service<Rendering>().material(MatGirl);
}

void girl::Start() {
    vanish = false;
    material().setFloat("_Progress", kWhole);  // whatever the material held
    girlend = true;
}

void girl::Update() {
    Material& m = material();
    // Each test reads "_Progress" afresh, so the frame that crosses 0.01 still shows the
    // sparkle before she is hidden.
    if (m.getFloat("_Progress") > kGone && vanish) {
        // Progress is 0.8 * (1 - timer). It passes 0.5 at timer 0.375, after 3.75 s, and 0.01 at
        // timer 0.9875, just before the full 10 s.
        timer += world().deltaTime() / kSeconds;
        m.setFloat("_Progress", math::lerp(kWhole, 0.0f, timer));
        world().log("i am girl 0");
    }
    if (m.getFloat("_Progress") < kHalfWay && vanish && KeySpark) {
        KeySpark->setActive(true);
        // Progress stays below 0.5 for many frames, so `girlend` lets only the first of them start
        // the cutscene.
        if (girlend) {
            SchoolGirlEnd.need("SchoolGirlEnd").play();
            girlend = false;
        }
    }
    if (m.getFloat("_Progress") < kGone && vanish) {
        // Cleared first, so none of the three tests holds again unless the player re-enters.
        vanish = false;
        Girl.need("Girl").setActive(false);
        object().setActive(false);
        if (Zombie2CutsceneTrigger) Zombie2CutsceneTrigger->setActive(true);
    }
}

void girl::OnTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    vanish = true;  // a second entry does not restart the dissolve: timer is not reset
    AudioSource& voice = nl::require<AudioSource>(Girl.need("Girl"));
    voice.stop();
    voice.playOneShot(soundclip.at(0));
    world().invoke(*this, &girl::playaudio, kSecondCry);
    nl::require<lookAtTarget>(neck.need("neck")).setEnabled(true);
}

// `at(1)` throws std::out_of_range when the list has fewer than two clips.
void girl::playaudio() { nl::require<AudioSource>(Girl.need("Girl")).playOneShot(soundclip.at(1)); }

}  // namespace nl
