#pragma once
// Animation: controllers that play named states from an animation set, and the legacy clip
// player. Both run on game time (frozen at time scale 0) and advance in the frame's
// after-update step.
//
// Animation sets live in content/animsets/<name>.json:
//   {"parameters": {"isSitToStand": false},
//    "states": [{"name": "Idle", "length": 2.0, "loop": true, "layer": 0,
//                "events": [{"time": 0.5, "method": "PlaySound", "arg": 1}],
//                "next": "Idle"}],
//    "transitions": [{"from": "Sit", "to": "SitToStand", "when": {"isSitToStand": true}}]}
// The first state of each layer is where that layer starts. "next" is where a state that does
// not loop goes when it ends (none: it holds its last frame). A transition from "*" leaves any
// state. Legacy clips live in content/animsets/clips.json: {"clips": {"Name": {"length",
// "loop", "events"}}}.
//
// A state or clip may carry curves: "alpha": [[0, 0], [2, 1]], "localPosition": [[0, [0, 0, 0]],
// [1, [0, 1, 0]]], "localEulerAngles": [[0, [0, 0, 0]], [1.5, [-60, 0, 0]]].
//
// Events call a method by name on every behaviour of the animated object (a message), with the
// event's argument; each fires once each time the state's play head passes its time, so once per
// loop of a looping state.
#include "platform/binding.h"
#include "platform/asset_cache.h"
#include "platform/world.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nl {

struct AnimEvent {
    float time = 0;  ///< seconds into the state
    std::string method;
    Arg arg;
};

struct AnimState {
    std::string name;
    float length = 1;  ///< seconds; > 0
    bool loop = false;
    int layer = 0;
    std::vector<AnimEvent> events;  ///< sorted by time
    std::string next;               ///< non-looping: state entered at the end ("" holds)
    /// Optional curves, sampled linearly while the state plays: the alpha of a FadeGroup on the
    /// animated object (a fading menu), and its local position and Euler angles (a car's hood).
    std::vector<std::pair<float, float>> alpha;
    std::vector<std::pair<float, Vec3>> localPosition, localEulerAngles;
    bool hasCurves() const { return !alpha.empty() || !localPosition.empty() || !localEulerAngles.empty(); }
};

/// Samples a curve at t (clamped to its ends).
float sampleCurve(const std::vector<std::pair<float, float>>& keys, float t);
Vec3 sampleCurve(const std::vector<std::pair<float, Vec3>>& keys, float t);
/// Puts a state's curves on an object at `time` seconds into the state.
void applyCurves(const AnimState& s, float time, SceneObject& o);

struct AnimTransition {
    std::string from;  ///< state name, or "*" for any state
    std::string to;
    std::vector<std::pair<std::string, bool>> when;  ///< every parameter must have its value
};

struct AnimationSet {
    std::string name;
    std::vector<AnimState> states;
    std::map<std::string, bool, std::less<>> parameters;  ///< defaults
    std::vector<AnimTransition> transitions;
    int layerCount = 1;
    const AnimState* state(std::string_view n) const;
    /// First state of the layer that has this name, or null.
    const AnimState* firstOfLayer(int layer) const;
};

/// Legacy clips share the state's shape; `layer` and `next` are unused.
using AnimClip = AnimState;

/// Loads and caches animation sets and legacy clips from content/animsets/; registers the asset
/// kinds "animset" and "animclip". Advances every controller after Update.
class AnimationService : public Service {
public:
    explicit AnimationService(World& w);
    /// The set, or null when there is no such file or it is damaged (the reason is logged once).
    const AnimationSet* set(const std::string& name);
    const AnimClip* clip(const std::string& name);
    /// Parses a set's file (`file` names it in messages; default "animsets/<name>.json");
    /// throws std::runtime_error "file:line:column: entry: field: why".
    static AnimationSet parseSet(std::string_view json, const std::string& name, const std::string& file = "");
    /// Parses the legacy clip table (content/animsets/clips.json), throwing as parseSet does.
    static std::map<std::string, AnimClip, std::less<>> parseClips(std::string_view json, const std::string& file);

    void afterUpdate() override;

    // controllers register themselves while enabled
    void add(class Animator* a);
    void remove(class Animator* a);
    void add(class LegacyAnimation* a);
    void remove(class LegacyAnimation* a);

private:
    World& world_;
    AssetCache<AnimationSet> sets_{{"animsets", "animation", false}};
    std::map<std::string, AnimClip, std::less<>> clips_;
    bool clipsRead_ = false;
    std::vector<class Animator*> animators_;
    std::vector<class LegacyAnimation*> legacy_;
};

/// For a game class's validate hook: reports {field, message} when `animator` is set, has a set,
/// and that set has no state `stateName`.
void checkAnimatorState(const Ref<class Animator>& animator, const std::string& stateName, const std::string& field,
                        std::vector<std::pair<std::string, std::string>>& out);

/// One layer's play head.
struct AnimLayerState {
    const AnimState* state = nullptr;
    double time = 0;  ///< seconds into the state, unwrapped (a looping state's time keeps rising); double, so
                      ///< the next frame starts exactly where this one ended and no event fires twice
};

/// The animation controller. Levels name its set: {"type": "Animator", "animationSet": "guard",
/// "state": "Sit"} ("state": optional starting state of its layer).
class Animator : public Component {
    NL_BINDING(Animator)
public:
    std::string animationSet;  ///< asset "animset"
    std::string state;         ///< optional: the state its layer starts in
    float speed = 1;

    /// Plays a state by name on the first layer that has it (layer -1), or on `layer`.
    /// `normalizedTime` < 0: a state that is already playing is not restarted; >= 0: starts
    /// (or restarts) at that fraction of its length ("GetHit" from 0.2). Unknown names log a
    /// line and change nothing.
    void play(std::string_view stateName, int layer = -1, float normalizedTime = -1);
    /// Bound as "Play" for authored events and animation events: play(name).
    void playByName(std::string stateName) { play(stateName); }
    void setBool(std::string_view param, bool v);
    bool getBool(std::string_view param) const;
    bool hasState(std::string_view stateName) const;
    /// The state a layer is in ("" when none).
    std::string currentState(int layer = 0) const;
    /// 0..1 within the current loop, or past 1 for a held non-looping state.
    float normalizedTime(int layer = 0) const;
    bool isPlaying(std::string_view stateName) const;
    const AnimationSet* set() const { return set_; }
    const std::vector<AnimLayerState>& layers() const { return layers_; }
    const std::map<std::string, bool, std::less<>>& parameters() const { return params_; }

    /// Advances by dt seconds (the service calls this with the scaled frame time).
    void advance(float dt);

    void Awake() override;
    ~Animator() override;

private:
    void ensureSet();
    void enter(int layer, const AnimState* s, float time);
    void checkTransitions();
    const AnimationSet* set_ = nullptr;
    std::vector<AnimLayerState> layers_;
    std::vector<uint64_t> entered_;  // per layer, rises on every entry: events stop when it moves
    std::map<std::string, bool, std::less<>> params_;
    bool registered_ = false;
};

/// The legacy clip player: {"type": "LegacyAnimation", "clip": "Menu_FirstFade",
/// "playAutomatically": true}. `clips` lists further clips it may play.
class LegacyAnimation : public Component {
    NL_BINDING(LegacyAnimation)
public:
    std::string clip;  ///< asset "animclip": the default clip
    std::vector<std::string> clips;
    bool playAutomatically = false;

    /// Plays a clip from its start; no name: the default clip. Unknown names log a line.
    void play(std::string_view clipName = {});
    /// Bound as "Play".
    void playByName(std::string clipName) { play(clipName); }
    void stop();
    bool isPlaying() const { return current_ != nullptr; }
    bool isPlaying(std::string_view clipName) const;
    const std::string& playing() const;
    float time() const { return time_; }

    void advance(float dt);
    void Awake() override;
    void Start() override;
    ~LegacyAnimation() override;

private:
    const AnimClip* current_ = nullptr;
    double time_ = 0;  // double for the same reason as AnimLayerState::time
    uint64_t entered_ = 0;
    bool registered_ = false;
};

}  // namespace nl
