#pragma once
// Sound: audio sources on scene objects and the global listener.
//
// Clips are named assets with a length, listed in content/audio/clips.json together with a
// small synthesis description the desktop front end turns into sound. Sound runs on unscaled
// time (a clip goes on playing at time scale 0, as a pause screen's music does); a paused
// listener silences everything and holds each source's position until it is resumed. Without a mixer (the runner, tests) nothing is heard and the state is complete.
#include "platform/binding.h"
#include "platform/world.h"

#include <map>
#include <string>
#include <vector>

namespace nl {

/// How the desktop front end makes a clip audible.
struct ClipSynth {
    std::string kind = "tone";  ///< "tone", "noise", "sweep", "pulse"
    float frequency = 440;      ///< Hz (tone, pulse: the tone; sweep: the start)
    float frequencyEnd = 440;   ///< sweep: the end
    float pulseRate = 0;        ///< pulse: beats a second
    float attack = 0.01f, decay = 0.1f, sustain = 0.8f, release = 0.1f;  ///< envelope, s / level
    float gain = 0.5f;          ///< 0..1
};

struct AudioClipInfo {
    std::string name;
    float length = 1;  ///< seconds
    ClipSynth synth;
};

class AudioSource;

/// Sound in space: how loud a source is at a distance (inverse distance, clamped), as the
/// mixers use it. Full gain within kReferenceDistance; no further fall past kMaxDistance.
inline constexpr float kReferenceDistance = 1.0f;  ///< m
inline constexpr float kRolloff = 1.0f;
inline constexpr float kMaxDistance = 30.0f;       ///< m
/// Each wall or floor between source and listener (at most two count): the gain and the high
/// frequencies kept.
inline constexpr float kWallGain = 0.4f, kWallHighs = 0.25f;
inline float distanceGain(float metres) {
    const float d = metres < kReferenceDistance ? kReferenceDistance : (metres > kMaxDistance ? kMaxDistance : metres);
    return kReferenceDistance / (kReferenceDistance + kRolloff * (d - kReferenceDistance));
}

/// Where a voice is heard from: the front end's mixer places it with this.
struct VoicePlacement {
    bool spatial = false;  ///< false: in the head, as music and screens' sounds are
    Vec3 position{0};      ///< world position (game axes)
    int walls = 0;         ///< walls and floors between it and the listener, 0..2
    float wallGain = 1;    ///< kWallGain per wall
    float wallHighs = 1;   ///< high frequencies kept, kWallHighs per wall (a low-pass)
};

/// What the listener hears of a source now, by the same model the mixers use (tests, debug).
struct Hearing {
    float gain = 0;        ///< volume x distance x walls x listener
    float distance = 0;    ///< m, 0 for a source in the head
    int walls = 0;
    float highs = 1;       ///< high frequencies kept
    Vec3 local{0};         ///< the source in the listener's axes (x right, z ahead)
};

/// For a game class's validate hook: reports {field, message} for each name in `clips` that no
/// clip has (lists of clips, such as hurt sounds, are string lists rather than asset fields).
void checkClips(World& w, const std::vector<std::string>& clips, const std::string& field,
                std::vector<std::pair<std::string, std::string>>& out);

/// The sound device, as the front end supplies it. Calls arrive on the main thread.
class Mixer {
public:
    virtual ~Mixer() = default;
    /// A voice starts: `voice` is unique while it plays.
    virtual void start(uint64_t voice, const AudioClipInfo& clip, float volume, bool loop, float offset) = 0;
    virtual void setVolume(uint64_t voice, float volume) = 0;  ///< effective volume, 0 silent
    virtual void stop(uint64_t voice) = 0;
    /// The listener's pause and master volume.
    virtual void setPaused(bool paused) = 0;
    virtual void setMasterVolume(float volume) = 0;
    /// The listener: the view's position and rotation (game axes). A mixer without space
    /// ignores these.
    virtual void setListener(const Vec3& position, const Quat& rotation) { (void)position, (void)rotation; }
    /// Where a voice is heard from; called when it starts and every frame while it plays.
    virtual void place(uint64_t voice, const VoicePlacement& where) { (void)voice, (void)where; }
    /// Once a frame, after the voices were placed.
    virtual void update() {}
};

/// A voice of a source: the main clip or a one-shot.
struct Voice {
    uint64_t id = 0;
    const AudioClipInfo* clip = nullptr;
    float position = 0;     ///< seconds into the clip
    float volumeScale = 1;  ///< one-shots
    bool loop = false;
};

/// The global listener and the clip table; registers asset kind "clip".
class Audio : public Service {
public:
    explicit Audio(World& w);
    const AudioClipInfo* clip(std::string_view name);
    bool hasClip(std::string_view name) { return clip(name) != nullptr; }
    const std::map<std::string, AudioClipInfo, std::less<>>& clips();
    /// Parses a clip table (content/audio/clips.json; `file` names it in messages); throws
    /// std::runtime_error "file:line:column: clip <name>: field: why".
    static std::map<std::string, AudioClipInfo, std::less<>> parseClips(std::string_view json, const std::string& file);

    // ---- the listener ----
    bool paused() const { return paused_; }
    void setPaused(bool p);
    float volume() const { return volume_; }
    void setVolume(float v);  ///< clamped to 0..1

    /// Null: silent. The front end sets it; voices playing at that moment are started in it.
    void setMixer(Mixer* m);
    Mixer* mixer() const { return mixer_; }
    /// Sources that exist now (playing or not).
    const std::vector<AudioSource*>& sources() const { return sources_; }

    // ---- space ----
    /// The listener: the main camera's position and rotation (the world origin without one).
    void listener(Vec3& position, Quat& rotation) const;
    /// Where a source is heard from now: its position, and the walls and floors a ray from the
    /// listener to it crosses (static colliders, not the source's own or the listener's).
    VoicePlacement placement(const AudioSource& s) const;
    /// What the listener hears of a source (its main voice's volume) now.
    Hearing hearing(const AudioSource& s) const;
    /// Hands a voice's placement to the mixer at once (a voice just started).
    void placeVoice(const AudioSource& s, uint64_t voice);

    void afterUpdate() override;
    void onSceneUnloading() override;

    // engine side
    void add(AudioSource* s);
    void remove(AudioSource* s);
    uint64_t newVoice() { return ++voiceSeq_; }

private:
    void readClips();
    World& world_;
    std::map<std::string, AudioClipInfo, std::less<>> clips_;
    bool clipsRead_ = false;
    bool paused_ = false;
    float volume_ = 1;
    Mixer* mixer_ = nullptr;
    std::vector<AudioSource*> sources_;
    uint64_t voiceSeq_ = 0;
};

/// The global listener by its usual name.
using AudioListener = Audio;

/// {"type": "AudioSource", "clip": "roar", "volume": 0.8, "loop": false, "playOnAwake": false}
class AudioSource : public Component {
    NL_BINDING(AudioSource)
public:
    std::string clip;  ///< asset "clip"; may be empty
    float volume = 1;  ///< 0..1
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;
    float spatialBlend = 0;  ///< 0: 2D, 1: 3D at the object's position

    /// Starts `clip` from the beginning (restarts it when playing). No clip: nothing, no error.
    void play();
    /// Plays a clip over whatever plays, at volume x volumeScale. An unknown name logs a line.
    /// stop() ends one-shots too.
    void playOneShot(std::string_view clipName, float volumeScale = 1);
    /// Bound as "PlayOneShot": at volume scale 1.
    void playOneShotByName(std::string clipName) { playOneShot(clipName); }
    void stop();
    void pause();
    void unPause();
    /// The main clip is playing (one-shots do not count). Stays true while the listener is
    /// paused.
    bool isPlaying() const { return main_.clip != nullptr && !paused_; }
    /// Sets the clip by name; an unknown name logs a line and clears it. Stops the main voice.
    void setClip(std::string_view clipName);
    void setVolume(float v);
    void setMute(bool m);
    /// Volume heard: 0 when muted, or when the listener is paused; else volume x listener.
    float effectiveVolume(float volumeScale = 1) const;
    float time() const { return main_.position; }
    const Voice& mainVoice() const { return main_; }
    const std::vector<Voice>& oneShots() const { return oneShots_; }

    /// The service advances voices by `dt` seconds.
    void advance(float dt);
    void pushVolumes();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    ~AudioSource() override;

private:
    void stopVoice(Voice& v);
    Voice main_;
    std::vector<Voice> oneShots_;
    bool paused_ = false;
    bool registered_ = false;
};

}  // namespace nl
