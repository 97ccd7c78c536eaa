#pragma once
// Prop events, prompts and sound zones.
//
//   paintingtrigger, tabletrigger, telephonetrigger, trunkanimtrigger   one-shot prop scares:
//       the player walks in, the prop moves (or the telephone stops), the volume hides itself
//   lamptrigger               playAnim(): the lamp falls and the table shakes, on each call
//   TriggerText               the prompt at the barricaded main door, while barricades stand
//   TriggerTextJammedDoor     the second prompt, once the player has reached that door
//   FloorSoundTrigger         a floor spot that creaks on the level's drawn floor numbers
//   RainSound                 rain quieter indoors (0.05) than outside (0.25)
//   simpleSound               fires an authored event when the player enters
//   SoundScript               plays a random clip, or clip 0..3, of its list
//   indicator                 a pulsing yellow emission, period 2 s of game time
//   DestroyAfter              removes (or, in a cutscene, hides) its object after a delay
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

class paintingtrigger : public Behaviour {
    NL_BINDING(paintingtrigger)
public:
    Ref<Animator> painting;  ///< plays "painting"
    void OnTriggerEnter(Collider& other) override;
};

class tabletrigger : public Behaviour {
    NL_BINDING(tabletrigger)
public:
    Ref<Animator> table;  ///< plays "vibratingtable"
    void OnTriggerEnter(Collider& other) override;
};

class telephonetrigger : public Behaviour {
    NL_BINDING(telephonetrigger)
public:
    Ref<SceneObject> TelephoneSource;  ///< the ringing telephone's sound; hidden
    void OnTriggerEnter(Collider& other) override;
};

class trunkanimtrigger : public Behaviour {
    NL_BINDING(trunkanimtrigger)
public:
    Ref<Animator> trunk;         ///< plays "TrunkShut"
    Ref<AudioSource> TrunkShut;  ///< the slam
    void OnTriggerEnter(Collider& other) override;
};

class lamptrigger : public Behaviour {
    NL_BINDING(lamptrigger)
public:
    Ref<Animator> lamp;   ///< plays "fallinglamp"
    Ref<Animator> table;  ///< plays "vibratingtable"
    void playAnim();
};

class TriggerText : public Behaviour {
    NL_BINDING(TriggerText)
public:
    Ref<SceneObject> JammedDoor1;   ///< the barricaded door (a kit Door)
    Ref<SceneObject> DisplayText;   ///< the prompt
    bool MainDoorTriggered = false; ///< set for good once the player reached the door
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

class TriggerTextJammedDoor : public Behaviour {
    NL_BINDING(TriggerTextJammedDoor)
public:
    Ref<SceneObject> JammedDoorText;  ///< the second prompt
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    bool mainDoorReached() const;
};

class FloorSoundTrigger : public Behaviour {
    NL_BINDING(FloorSoundTrigger)
public:
    int Number1 = 0, Number2 = 0;       ///< floor numbers (1..8) on which this spot creaks
    Ref<SceneObject> BrokenFloor;       ///< runtime: the parent, taken on the first frame
    Ref<AudioSource> ThisAudioSource;   ///< runtime: its own, taken on the first frame
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

class RainSound : public Behaviour {
    NL_BINDING(RainSound)
public:
    static constexpr float kInside = 0.05f, kOutside = 0.25f;
    Ref<SceneObject> RainSoundSource;  ///< carries the rain's audio source
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

class simpleSound : public Behaviour {
    NL_BINDING(simpleSound)
public:
    Event onTriggerEnter;
    bool carOnly = false;  ///< only the driven car fires it, not the player on foot
    void OnTriggerEnter(Collider& other) override;
};

class SoundScript : public Behaviour {
    NL_BINDING(SoundScript)
public:
    std::vector<std::string> sounds;  ///< clips
    float AudioVolume = 1;            ///< volume for PlaySound, 0..1
    void Start() override;
    void PlaySound();
    void playSound();
    void playSound1();
    void playSound2();
    void playSound3();

private:
    void playIndex(size_t i);
    Ref<AudioSource> aud;
};

class indicator : public Behaviour {
    NL_BINDING(indicator)
public:
    /// The emission at `gameTime` seconds: yellow times the gamma form of a 0..1..0 ping-pong.
    static Color emissionAt(double gameTime);
    void Update() override;
};

class DestroyAfter : public Behaviour {
    NL_BINDING(DestroyAfter)
public:
    float destroyAfter = 15;     ///< seconds of game time
    bool isInCutscene = false;   ///< hide instead of remove
    void Start() override;
    void off();
};

}  // namespace nl
