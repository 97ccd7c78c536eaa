/*
 * Answers the player's entering or leaving a trigger volume, or a call made by name from authored
 * data, by playing animations and sounds, showing prompts or switching objects off. Each `bind`
 * publishes the fields and methods that level data may set or call, and the handlers then resolve
 * those references at the moment of use. The two prompt volumes are linked: the second stays
 * silent until the first has recorded that the player reached the barricaded door. The floor spots
 * depend on the number held by the level's RandomNumberGenerator. Audio sources picked up in
 * `Start` must be there before a sound is asked for.
 */
#include "triggers/props_sounds.h"

#include "levelflow/random_number_generator.h"
#include "platform/doors.h"
#include "platform/rendering.h"
#include "platform/vehicle.h"

namespace nl {

namespace {
// Trigger events arrive for other colliders too, so each handler filters with this first. The test
// is on the tag alone, so a driven car with that tag passes as well.
bool isPlayer(const Collider& c) { return c.object().compareTag("Player"); }
}  // namespace

// ---------------------------------------------------------------- one-shot props
// Each hides its own object at the end, so it runs once.

NL_REGISTER(paintingtrigger, Behaviour)
void paintingtrigger::bind(Binder<paintingtrigger>& b) { b.field("painting", &paintingtrigger::painting).require(); }
void paintingtrigger::OnTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    painting.need("painting").play("painting");
    object().setActive(false);
}

NL_REGISTER(tabletrigger, Behaviour)
void tabletrigger::bind(Binder<tabletrigger>& b) { b.field("table", &tabletrigger::table).require(); }
void tabletrigger::OnTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    table.need("table").play("vibratingtable");
    object().setActive(false);
}

NL_REGISTER(telephonetrigger, Behaviour)
void telephonetrigger::bind(Binder<telephonetrigger>& b) {
    // Refers to the whole object rather than its audio source, because the handler stops the sound
    // by switching that object off.
    b.field("TelephoneSource", &telephonetrigger::TelephoneSource).require();
}
void telephonetrigger::OnTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    world().log("i m telephone trigger");
    TelephoneSource.need("TelephoneSource").setActive(false);  // silences the telephone
    object().setActive(false);
}

NL_REGISTER(trunkanimtrigger, Behaviour)
void trunkanimtrigger::bind(Binder<trunkanimtrigger>& b) {
    b.field("trunk", &trunkanimtrigger::trunk).require();
    b.field("TrunkShut", &trunkanimtrigger::TrunkShut).require();
}
void trunkanimtrigger::OnTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    // The string is an animator state; the field of the same name used on the next line is the
    // sound that goes with it.
    trunk.need("trunk").play("TrunkShut");
    TrunkShut.need("TrunkShut").play();
    // The volume has to be a BoxCollider on this same object, as it is looked up here by that
    // type.
    require<BoxCollider>().setEnabled(false);
    object().setActive(false);
}

NL_REGISTER(lamptrigger, Behaviour)
void lamptrigger::bind(Binder<lamptrigger>& b) {
    b.field("lamp", &lamptrigger::lamp).require();
    b.field("table", &lamptrigger::table).require();
    // There is no trigger handler in this class, so an authored event or another call by name has
    // to start the animation.
    b.method("playAnim", &lamptrigger::playAnim);
}
// Restarts both states, so each call plays them again from their start.
void lamptrigger::playAnim() {
    lamp.need("lamp").play("fallinglamp", -1, 0);
    table.need("table").play("vibratingtable", -1, 0);
}

// ---------------------------------------------------------------- prompts

NL_REGISTER(TriggerText, Behaviour)
void TriggerText::bind(Binder<TriggerText>& b) {
    b.field("JammedDoor1", &TriggerText::JammedDoor1).require();
    b.field("DisplayText", &TriggerText::DisplayText).require();
    // State rather than authored data: OnTriggerEnter sets it, and TriggerTextJammedDoor reads it
    // to decide whether its own prompt may appear.
    b.field("MainDoorTriggered", &TriggerText::MainDoorTriggered).runtime();
}
void TriggerText::OnTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    // One barricade left is enough for the prompt. At zero the method stops before the flag as
    // well, so a player who first comes here with the door already cleared does not unlock the
    // second prompt.
    if (nl::require<Door>(JammedDoor1.need("JammedDoor1")).barricadeCount <= 0) return;
    MainDoorTriggered = true;
    DisplayText.need("DisplayText").setActive(true);
}
void TriggerText::OnTriggerExit(Collider& other) {
    if (!isPlayer(other)) return;
    // The barricades are not checked on the way out, so the prompt also goes away when the last
    // one was removed while the player stood inside.
    DisplayText.need("DisplayText").setActive(false);
}

NL_REGISTER(TriggerTextJammedDoor, Behaviour)
void TriggerTextJammedDoor::bind(Binder<TriggerTextJammedDoor>& b) {
    b.field("JammedDoorText", &TriggerTextJammedDoor::JammedDoorText).require();
    b.lintWarnings([](TriggerTextJammedDoor&, const std::vector<SceneObject*>& scene,
                      std::vector<std::pair<std::string, std::string>>& out) {
        // A single TriggerText among the scene's objects satisfies the check, whatever door it
        // belongs to.
        for (SceneObject* o : scene)
            if (o->getComponent<TriggerText>()) return;
        out.emplace_back("TriggerText", "the level has no TriggerText: this volume never shows its prompt");
    });
}
// Without a TriggerText in the level the volume does nothing.
bool TriggerTextJammedDoor::mainDoorReached() const {
    // Looked up afresh on each call, and just the one returned is asked: with several TriggerTexts
    // in a level, a flag set on another one does not count.
    TriggerText* t = world().findObjectOfType<TriggerText>(true);
    return t && t->MainDoorTriggered;
}
void TriggerTextJammedDoor::OnTriggerEnter(Collider& other) {
    if (!isPlayer(other) || !mainDoorReached()) return;
    JammedDoorText.need("JammedDoorText").setActive(true);
}
void TriggerTextJammedDoor::OnTriggerExit(Collider& other) {
    // The door check is repeated here so that a visit made too early does not reach the last line,
    // which would retire the volume before its prompt was ever due.
    if (!isPlayer(other) || !mainDoorReached()) return;
    JammedDoorText.need("JammedDoorText").setActive(false);
    object().setActive(false);  // the second prompt shows for one visit at most
}

// ---------------------------------------------------------------- sound zones

NL_REGISTER(FloorSoundTrigger, Behaviour)
void FloorSoundTrigger::bind(Binder<FloorSoundTrigger>& b) {
    b.field("Number1", &FloorSoundTrigger::Number1).unit("floor number").range(1, 8);
    b.field("Number2", &FloorSoundTrigger::Number2).unit("floor number").range(1, 8);
    b.field("BrokenFloor", &FloorSoundTrigger::BrokenFloor).runtime();
    b.field("ThisAudioSource", &FloorSoundTrigger::ThisAudioSource).runtime();
}
void FloorSoundTrigger::Start() {
    ThisAudioSource = getComponent<AudioSource>();
    // A spot placed at the top of the scene has no parent, which is why the log line below has a
    // text for null.
    BrokenFloor = object().parentObject();
    world().log(BrokenFloor ? BrokenFloor->name : std::string("null"));
}
void FloorSoundTrigger::OnTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    // The number is read at each entry, so the level's draw must have been made before the player
    // can get here.
    const RandomNumberGenerator* floors = &world().need<RandomNumberGenerator>();
    // Either number is enough: with Number1 = 3 and Number2 = 7, a draw of 7 creaks and a draw of
    // 5 stays silent.
    if (floors->RandomNumber == Number1 || floors->RandomNumber == Number2)
        ThisAudioSource.need("ThisAudioSource").play();
}

NL_REGISTER(RainSound, Behaviour)
void RainSound::bind(Binder<RainSound>& b) { b.field("RainSoundSource", &RainSound::RainSoundSource).require(); }
void RainSound::OnTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    // Only the volume changes and the rain plays on without a break, so something else has to have
    // started the source.
    nl::require<AudioSource>(RainSoundSource.need("RainSoundSource")).setVolume(kInside);
}
void RainSound::OnTriggerExit(Collider& other) {
    if (!isPlayer(other)) return;
    // Overlapping volumes are not counted: leaving one while still standing in another already
    // brings back the outdoor level.
    nl::require<AudioSource>(RainSoundSource.need("RainSoundSource")).setVolume(kOutside);
}

NL_REGISTER(simpleSound, Behaviour)
void simpleSound::bind(Binder<simpleSound>& b) {
    b.field("onTriggerEnter", &simpleSound::onTriggerEnter);
    b.field("carOnly", &simpleSound::carOnly);
}
void simpleSound::OnTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    // a driven car carries the player's tag: its body is the one with a Vehicle
    if (carOnly && !other.object().getComponent<Vehicle>()) return;
    // Nothing here disarms the volume, so the event fires again on each entry unless the event
    // itself switches the object off.
    onTriggerEnter.invoke(world());
}

// ---------------------------------------------------------------- SoundScript

NL_REGISTER(SoundScript, Behaviour)
void SoundScript::bind(Binder<SoundScript>& b) {
    b.field("sounds", &SoundScript::sounds).unit("clips");
    b.field("AudioVolume", &SoundScript::AudioVolume).range(0, 1);
    b.method("PlaySound", &SoundScript::PlaySound);
    b.method("playSound", &SoundScript::playSound);
    b.method("playSound1", &SoundScript::playSound1);
    b.method("playSound2", &SoundScript::playSound2);
    b.method("playSound3", &SoundScript::playSound3);
    b.validate([](SoundScript& s, World& w, std::vector<std::pair<std::string, std::string>>& out) {
        checkClips(w, s.sounds, "sounds", out);
    });
}
// Taken once at the start, so the play methods depend on this having run.
void SoundScript::Start() { aud = getComponent<AudioSource>(); }
void SoundScript::PlaySound() {
    // Guards the draw below, which would have no valid index to return for an empty list.
    if (sounds.empty()) return;
    // Relies on the upper bound being excluded: with 4 clips the index is 0 to 3, and a 4 would
    // read past the end of the list.
    const int i = world().random().range(0, static_cast<int>(sounds.size()));
    AudioSource& a = aud.need("aud");
    a.setClip(sounds[static_cast<size_t>(i)]);
    // The volume stays on the source, so clips started later through playIndex are heard at this
    // level too.
    a.setVolume(AudioVolume);
    a.play();
    world().log(std::to_string(sounds.size()));
}
// Differs from PlaySound by the case of one letter: this one plays clip 0, the other a random
// clip. Both are bound, so authored calls must match the case.
void SoundScript::playSound() { playIndex(0); }
void SoundScript::playSound1() { playIndex(1); }
void SoundScript::playSound2() { playIndex(2); }
void SoundScript::playSound3() { playIndex(3); }
// Over whatever plays, at the source's own volume; a list too short for the index does nothing.
void SoundScript::playIndex(size_t i) {
    if (i >= sounds.size()) return;
    aud.need("aud").playOneShot(sounds[i]);
}

// ---------------------------------------------------------------- indicator

NL_REGISTER(indicator, Behaviour)
void indicator::bind(Binder<indicator>&) {}
Color indicator::emissionAt(double gameTime) {
    // The ping-pong rises for one second and falls for the next: 0.25 s gives 0.25, 1 s gives 1,
    // 1.25 s gives 0.75 and 2 s gives 0 again.
    const float g = math::linearToGamma(math::pingPong(static_cast<float>(gameTime), 1.0f));
    const Color yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    return {yellow.r * g, yellow.g * g, yellow.b * g, yellow.a * g};
}
// The colour depends on world time alone, so several indicators pulse in step and one switched on
// late joins in mid-pulse.
void indicator::Update() { require<Renderer>().material().setColor("_EmissionColor", emissionAt(world().time())); }

// ---------------------------------------------------------------- DestroyAfter

NL_REGISTER(DestroyAfter, Behaviour)
void DestroyAfter::bind(Binder<DestroyAfter>& b) {
    b.field("destroyAfter", &DestroyAfter::destroyAfter).unit("s of game time").range(0, 1e6f);
    b.field("isInCutscene", &DestroyAfter::isInCutscene);
    b.method("off", &DestroyAfter::off);
}
void DestroyAfter::Start() {
    // Both branches count the delay from here. Hiding leaves the object in the world, so
    // references to it stay usable, while destroying does not.
    if (isInCutscene) world().invoke(*this, &DestroyAfter::off, destroyAfter);
    else world().destroy(object(), destroyAfter);
}
// Also bound by name, so an event can hide the object before the delay is up.
void DestroyAfter::off() { object().setActive(false); }

}  // namespace nl
