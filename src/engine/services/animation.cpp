// Animation controllers and legacy clips: play heads on game time, events as messages.
#include "platform/animation.h"

#include "engine/scene_loader.h"
#include "engine/services/asset_files.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

namespace nl {

namespace {
// Reads animation sets and clip tables from JSON, checks them, and plays them on scene objects.
// The service parses and hands out the data and, once per frame in afterUpdate, advances the
// registered components that are active. Each advance moves a play head, poses the object from the
// curves at the new time, then sends the events passed on the way as messages. An event may itself
// start or stop an animation, so entry counters tell the running advance that its state was
// replaced. Components register in Awake and leave in their destructors.
const bool kindsRegistered = [] {
    registerAssetKind("animset", [](World& w, const std::string& n) {
        return w.service<AnimationService>().set(n) != nullptr;
    });
    registerAssetKind("animclip", [](World& w, const std::string& n) {
        return w.service<AnimationService>().clip(n) != nullptr;
    });
    return true;
}();

// Whether a message by this name reaches a method of some component of `o`.
bool objectHasMethod(SceneObject& o, const std::string& method) {
    for (auto& c : o.components())
        if (c->binding().method(method)) return true;
    return false;
}

using jdom::Value;
using Type = jdom::Value::Type;
using services::FileReader;

// Builds the place shown in messages: key "events" and index 2 give "events[2]".
std::string indexed(const char* key, size_t i) { return std::string(key) + "[" + std::to_string(i) + "]"; }

// The keys each kind of object in an animation set or a clip table has: every key read below.
const FileReader::Keys kSetKeys{"an animation set", {"parameters", "states", "transitions"}};
const FileReader::Keys kStateKeys{"a state", {"name", "length", "loop", "layer", "next", "events", "alpha", "localPosition",
                                              "localEulerAngles"}};
// A clip takes its name from its key in the table, so "name" is not among its own keys.
const FileReader::Keys kClipKeys{"a clip", {"length", "loop", "layer", "next", "events", "alpha", "localPosition",
                                            "localEulerAngles"}};
const FileReader::Keys kEventKeys{"an event", {"time", "method", "arg"}};
const FileReader::Keys kTransitionKeys{"a transition", {"from", "to", "when"}};
const FileReader::Keys kClipTableKeys{"a clip table", {"clips"}};

// A missing list gives no events. Times are seconds within the state, both ends included: with
// length 1, an event at 1.0 is accepted and one at 1.2 is refused.
std::vector<AnimEvent> parseEvents(const FileReader& r, const FileReader::Fields& s, const std::string& at, float length) {
    std::vector<AnimEvent> out;
    const Value* list = s.list("events", at);
    if (!list) return out;
    for (size_t i = 0; i < list->items.size(); ++i) {
        const std::string field = indexed("events", i);
        r.expectObject(list->items[i], at, field, "an event is an object");
        const FileReader::Fields e = r.fields(list->items[i], kEventKeys, at + ": " + field);
        AnimEvent ev;
        ev.time = e.number("time", 0, at + ": " + field);
        // The default of 0 is always in range, so a failing time was written in the file and its
        // member exists for the offset.
        if (ev.time < 0 || ev.time > length)
            r.fail(e.member("time")->offset, at + ": " + field, "time",
                   "event time " + std::to_string(ev.time) + " is outside 0.." + std::to_string(length));
        ev.method = e.text("method", "", at + ": " + field);
        if (ev.method.empty()) r.fail(e.value(), at, field, "an event needs a \"method\" name");
        ev.arg = e.arg("arg", at + ": " + field);
        out.push_back(std::move(ev));
    }
    // Sorted because fireBetween walks the list in order; the stable sort lets events that share a
    // time fire in file order.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return out;
}

// Shared by number and vector curves: read turns the second item of each [time, value] pair into a
// V. The result is in time order, as sampleKeys needs.
template <class V, class Read>
std::vector<std::pair<float, V>> parseCurve(const FileReader& r, const FileReader::Fields& s, const char* key, float length,
                                            const std::string& at, Read&& read) {
    std::vector<std::pair<float, V>> out;
    const Value* list = s.list(key, at);
    if (!list) return out;
    for (size_t i = 0; i < list->items.size(); ++i) {
        const Value& k = list->items[i];
        const std::string field = indexed(key, i);
        if (k.type != Type::Array || k.items.size() != 2) r.fail(k, at, field, "a key is [time, value]");
        const float t = r.number(k.items[0], at, field);
        if (t < 0 || t > length) r.fail(k.items[0], at, field, "the key's time is outside 0..length");
        out.emplace_back(t, read(k.items[1], field));
    }
    // Keys with equal times keep their file order, which makes a jump: with values 10 and then 20
    // both at time 1, the curve climbs to 10 and continues from 20.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return out;
}

// A state of a set, or a legacy clip (named by its key in the clip table: `name`).
AnimState parseState(const FileReader& r, const Value& o, const std::string& field, const std::string& name = "") {
    r.expectObject(o, "", field, "a state is an object");
    // An unknown key is named under the state's name when it has one ("state Walk: lenght").
    const std::string shown = name.empty() ? FileReader::entryName(o, "state", field) : "clip " + name;
    // An empty name means a state, which must carry its own "name"; a clip is checked against the
    // key list without one.
    const FileReader::Fields s = r.fields(o, name.empty() ? kStateKeys : kClipKeys, shown);
    AnimState st;
    if (name.empty()) {
        st.name = s.text("name", "", field);
        if (st.name.empty()) r.fail(o, "", field, "a state needs a \"name\"");
    } else {
        st.name = name;
    }
    const std::string at = (name.empty() ? "state " : "clip ") + st.name;
    st.length = s.number("length", 1, at);
    // Later code divides by the length to loop and to normalise time, so zero must not get
    // through. Written as a negation, the test also refuses NaN.
    if (!(st.length > 0)) r.fail(s.member("length")->offset, at, "length", "must be above 0");
    st.loop = s.boolean("loop", false, at);
    st.layer = s.integer("layer", 0, at);
    if (st.layer < 0 || st.layer > 15) r.fail(s.member("layer")->offset, at, "layer", "must be 0..15");
    st.next = s.text("next", "", at);
    st.events = parseEvents(r, s, at, st.length);
    st.alpha = parseCurve<float>(r, s, "alpha", st.length, at, [&](const Value& v, const std::string& f) {
        // Alpha outside 0..1 is clamped, not refused: 1.5 loads as 1.
        return std::clamp(r.number(v, at, f), 0.0f, 1.0f);
    });
    auto vec = [&](const Value& v, const std::string& f) { return r.vec3(v, at, f); };
    st.localPosition = parseCurve<Vec3>(r, s, "localPosition", st.length, at, vec);
    st.localEulerAngles = parseCurve<Vec3>(r, s, "localEulerAngles", st.length, at, vec);
    return st;
}

// Fires the events of `s` whose times fall in [from, to) of unwrapped play time; stops early
// when `still()` says the layer was re-entered by an event. Looping states fire each event once
// per pass.
template <class Fire, class Still>
void fireBetween(const AnimState& s, double from, double to, Fire&& fire, Still&& still) {
    // The range is half-open so that consecutive frames neither repeat nor miss an event: one at
    // 0.5 is left out of 0.2..0.5 and fires in 0.5..0.8.
    if (s.events.empty() || to <= from) return;
    if (!s.loop) {
        for (const AnimEvent& e : s.events)
            if (e.time >= from && (e.time < to || (to >= s.length && e.time >= s.length))) {
                fire(e);
                if (!still()) return;
            }
        return;
    }
    const double L = s.length;
    // Each k is one pass of the loop. With length 2, range 1.5..4.5 and an event at 0.5, pass 0
    // gives 0.5 (too early), pass 1 gives 2.5 (fires) and pass 2 gives 4.5 (left for the next
    // frame). A long frame can therefore fire the same event several times.
    for (double k = std::floor(from / L); k * L < to; k += 1) {
        for (const AnimEvent& e : s.events) {
            if (e.time >= s.length) continue;  // the end of a loop is the start of the next
            const double t = k * L + e.time;
            if (t >= from && t < to) {
                fire(e);
                if (!still()) return;
            }
        }
    }
}
}  // namespace

// ---------------------------------------------------------------- curves

template <class V>
static V sampleKeys(const std::vector<std::pair<float, V>>& keys, float t) {
    // Keys must be sorted by time. Before the first key and after the last the end values hold;
    // between two keys the value is linear: keys 0 at time 0 and 1 at time 2 give 0.25 at time
    // 0.5.
    if (keys.empty()) return V{};
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t < keys[i].first) {
            const float span = keys[i].first - keys[i - 1].first;
            const float u = span > 0 ? (t - keys[i - 1].first) / span : 1.0f;
            return keys[i - 1].second + (keys[i].second - keys[i - 1].second) * u;
        }
    return keys.back().second;
}

float sampleCurve(const std::vector<std::pair<float, float>>& keys, float t) { return sampleKeys(keys, t); }
// Euler angles also come through here and are blended as plain numbers, so a curve from 350 to 10
// turns back through 180 rather than across 360.
Vec3 sampleCurve(const std::vector<std::pair<float, Vec3>>& keys, float t) { return sampleKeys(keys, t); }

// Writes only the properties that have keys, leaving the others as they are. When several layers
// drive the same property, the one applied last wins.
void applyCurves(const AnimState& s, float time, SceneObject& o) {
    if (!s.hasCurves()) return;
    float t = time;
    // The play head of a looping state is not wrapped, so it is folded here: time 5 with length 2
    // samples at 1.
    if (s.loop) t = std::fmod(time, s.length);
    else t = std::min(time, s.length);
    // Alpha needs a FadeGroup on the same object; without one the curve has no effect.
    if (!s.alpha.empty())
        if (auto* f = o.getComponent<FadeGroup>()) f->alpha = sampleCurve(s.alpha, t);
    if (!s.localPosition.empty()) o.transform().setLocalPosition(sampleCurve(s.localPosition, t));
    if (!s.localEulerAngles.empty()) o.transform().setLocalEulerAngles(sampleCurve(s.localEulerAngles, t));
}

// ---------------------------------------------------------------- sets

const AnimState* AnimationSet::state(std::string_view n) const {
    // Names are unique only within a layer, so layers are searched from 0 up and the lowest one
    // holding the name wins. The pointer refers into states and is good only while that list is
    // unchanged.
    for (int layer = 0; layer < layerCount; ++layer)
        for (const AnimState& s : states)
            if (s.layer == layer && s.name == n) return &s;
    return nullptr;
}

// Null for a layer without states, which happens when layer numbers have gaps; callers must allow
// for it.
const AnimState* AnimationSet::firstOfLayer(int layer) const {
    for (const AnimState& s : states)
        if (s.layer == layer) return &s;
    return nullptr;
}

// Checks go from the parts to the links between them: parameters and states are read first, so
// that next, from, to and when can be looked up whatever their order in the file. The code relies
// on fail not returning.
AnimationSet AnimationService::parseSet(std::string_view text, const std::string& name, const std::string& file) {
    const jdom::Document doc = services::parseDocument(text, file.empty() ? "animsets/" + name + ".json" : file);
    const FileReader r(doc);
    r.expectObject(doc.root, "", "", "an animation set is an object");
    const FileReader::Fields j = r.fields(doc.root, kSetKeys, "");
    AnimationSet set;
    set.name = name;
    if (const Value* p = j.object("parameters", "")) {
        for (const jdom::Member& m : p->members) {
            if (m.value.type != Type::Bool) r.fail(m.offset, "parameters", m.key, "must be true or false");
            set.parameters[m.key] = m.value.b;
        }
    }
    const Value* states = j.list("states", "");
    if (!states || states->items.empty()) r.fail(states ? *states : j.value(), "", "states", "must be a non-empty list of states");
    for (size_t i = 0; i < states->items.size(); ++i) {
        AnimState st = parseState(r, states->items[i], indexed("states", i));
        for (const AnimState& o : set.states)
            if (o.name == st.name && o.layer == st.layer)
                r.fail(states->items[i], "state " + st.name, "", "appears twice on layer " + std::to_string(st.layer));
        // Layers are counted up to the highest number used: a state on layer 3 makes room for
        // layers 0 to 3 even if 1 and 2 have no states.
        set.layerCount = std::max(set.layerCount, st.layer + 1);
        set.states.push_back(std::move(st));
    }
    // Runs after the whole list is read, so a state may name one that comes later as its next.
    for (size_t i = 0; i < set.states.size(); ++i) {
        const AnimState& s = set.states[i];
        if (!s.next.empty() && !set.state(s.next))
            r.fail(states->items[i].member("next")->offset, "state " + s.name, "next", "names no state '" + s.next + "'");
    }
    if (const Value* transitions = j.list("transitions", "")) {
        for (size_t i = 0; i < transitions->items.size(); ++i) {
            const std::string field = indexed("transitions", i);
            r.expectObject(transitions->items[i], "", field, "a transition is an object");
            const FileReader::Fields t = r.fields(transitions->items[i], kTransitionKeys, field);
            AnimTransition tr;
            tr.from = t.text("from", "", field);
            tr.to = t.text("to", "", field);
            if (tr.from.empty() || tr.to.empty()) r.fail(t.value(), "", field, "a transition needs \"from\" and \"to\"");
            const std::string at = "transition " + tr.from + " -> " + tr.to;
            // "*" stands for whichever state is playing and is accepted only as the source, never
            // as the target.
            if (tr.from != "*" && !set.state(tr.from)) r.fail(t.member("from")->offset, at, "from", "unknown state '" + tr.from + "'");
            if (!set.state(tr.to)) r.fail(t.member("to")->offset, at, "to", "unknown state '" + tr.to + "'");
            if (const Value* when = t.object("when", at)) {
                for (const jdom::Member& m : when->members) {
                    if (!set.parameters.count(m.key)) r.fail(m.offset, at, "when", "unknown parameter '" + m.key + "'");
                    if (m.value.type != Type::Bool) r.fail(m.offset, at, "when." + m.key, "must be true or false");
                    // All the listed values must match for the transition to be taken; with no
                    // "when" the list stays empty and nothing holds it back.
                    tr.when.emplace_back(m.key, m.value.b);
                }
            }
            set.transitions.push_back(std::move(tr));
        }
    }
    return set;
}

std::map<std::string, AnimClip, std::less<>> AnimationService::parseClips(std::string_view text, const std::string& file) {
    const jdom::Document doc = services::parseDocument(text, file);
    const FileReader r(doc);
    r.expectObject(doc.root, "", "", "a clip table is an object");
    const Value* clips = r.fields(doc.root, kClipTableKeys, "").object("clips", "");
    if (!clips) r.fail(doc.root, "", "clips", "a clip table has \"clips\", an object of clips by name");
    std::map<std::string, AnimClip, std::less<>> out;
    for (const jdom::Member& m : clips->members) out[m.key] = parseState(r, m.value, "clips." + m.key, m.key);
    return out;
}

AnimationService::AnimationService(World& w) : world_(w) {}

const AnimationSet* AnimationService::set(const std::string& name) {
    // The parser gets no file name here, so its messages name animsets/<name>.json.
    return sets_.get(world_, name, [&](std::string_view text, const std::string&) { return parseSet(text, name); });
}

const AnimClip* AnimationService::clip(const std::string& name) {
    if (!clipsRead_) {
        // Set before the read, so the file is tried once. A missing file leaves the table empty
        // without a message; a bad one is logged and also leaves it empty, and each clip is then
        // unknown.
        clipsRead_ = true;
        const std::string path = world_.options().contentDir + "/animsets/clips.json";
        std::string text;
        if (readFile(path, text)) {
            try {
                clips_ = parseClips(text, "animsets/clips.json");
            } catch (const std::exception& e) {
                world_.log(std::string("animation: ") + e.what());
                clips_.clear();
            }
        }
    }
    auto it = clips_.find(name);
    // The table is filled only once and map entries do not move, so a component can keep this
    // pointer while it plays.
    return it == clips_.end() ? nullptr : &it->second;
}

// The lists hold plain pointers and own nothing: a component that adds itself must remove itself
// before it is gone. Removing one that is not listed does nothing.
void AnimationService::add(Animator* a) { animators_.push_back(a); }
void AnimationService::remove(Animator* a) { std::erase(animators_, a); }
void AnimationService::add(LegacyAnimation* a) { legacy_.push_back(a); }
void AnimationService::remove(LegacyAnimation* a) { std::erase(legacy_, a); }

void AnimationService::afterUpdate() {
    const float dt = world_.deltaTime();
    if (dt <= 0) return;  // time scale 0: every play head stands still
    // Events may add or remove controllers; destruction waits for the end of the frame, so the
    // pointers of this copy stay valid, and one no longer listed is skipped.
    for (Animator* a : std::vector<Animator*>(animators_))
        if (std::find(animators_.begin(), animators_.end(), a) != animators_.end() && a->isActiveAndEnabled())
            world_.guarded(a, "advance", [&] { a->advance(dt); });
    // This copy is taken after the animators have run, so a legacy animation registered by one of
    // their events already advances in this frame, while an animator added that way waits for the
    // next.
    for (LegacyAnimation* a : std::vector<LegacyAnimation*>(legacy_))
        if (std::find(legacy_.begin(), legacy_.end(), a) != legacy_.end() && a->isActiveAndEnabled())
            world_.guarded(a, "advance", [&] { a->advance(dt); });
}

// For components that hold an animator and a state name: adds a message under field when the set
// lacks the state. An unset animator, an empty name or a set that did not load gives no message
// here.
void checkAnimatorState(const Ref<Animator>& animator, const std::string& stateName, const std::string& field,
                        std::vector<std::pair<std::string, std::string>>& out) {
    Animator* a = animator.get();
    if (!a || stateName.empty() || a->animationSet.empty()) return;
    const AnimationSet* s = a->world().service<AnimationService>().set(a->animationSet);
    if (s && !s->state(stateName))
        out.emplace_back(field, "animation set '" + a->animationSet + "' has no state '" + stateName + "'");
}

// ---------------------------------------------------------------- Animator

NL_REGISTER(Animator, Component)

void Animator::bind(Binder<Animator>& b) {
    b.assetField("animationSet", &Animator::animationSet, "animset").require();
    b.field("state", &Animator::state);
    b.field("speed", &Animator::speed).range(0, 100);
    b.method("Play", &Animator::playByName);
    // Without a loaded set there is nothing to compare against, so both of the following checks
    // are skipped.
    b.validate([](Animator& a, World& w, std::vector<std::pair<std::string, std::string>>& out) {
        if (a.animationSet.empty()) return;
        const AnimationSet* s = w.service<AnimationService>().set(a.animationSet);
        if (!s) return;
        if (!a.state.empty() && !s->state(a.state))
            out.emplace_back("state", "animation set '" + a.animationSet + "' has no state '" + a.state + "'");
        // Events call methods by name on the object's components: one that none of them has
        // is a misspelt name or a missing component (a set shared by objects without the
        // receiver loads, with a warning).
        for (const AnimState& st : s->states)
            for (const AnimEvent& e : st.events)
                if (!objectHasMethod(a.object(), e.method))
                    out.emplace_back("animationSet", kValidateWarning + ("state '" + st.name + "' of '" + a.animationSet + "' calls " + e.method +
                                                         ", which no component of " + a.object().path() + " has"));
    });
}

// Loads the set on first need, since play or setBool may be called before Awake. Once loaded it is
// kept, so a later change of animationSet has no effect; after a failure the next call tries
// again.
void Animator::ensureSet() {
    if (set_ || animationSet.empty()) return;
    set_ = world().service<AnimationService>().set(animationSet);
    if (!set_) return;
    // Both lists need their final size before the loop below, because enter indexes them by layer.
    layers_.assign(set_->layerCount, {});
    entered_.assign(set_->layerCount, 0);
    // A copy, so each animator changes its own parameters and the shared set keeps its defaults.
    params_ = set_->parameters;
    for (int l = 0; l < set_->layerCount; ++l) {
        const AnimState* s = set_->firstOfLayer(l);
        // The starting state applies on each layer that has one by that name; other layers begin
        // with their first state. If only layer 1 has "Walk", layer 0 still starts at its first.
        if (!state.empty())
            for (const AnimState& st : set_->states)
                if (st.layer == l && st.name == state) s = &st;
        enter(l, s, 0);
    }
}

void Animator::Awake() {
    ensureSet();
    if (!registered_) {
        world().service<AnimationService>().add(this);
        registered_ = true;
    }
}

Animator::~Animator() {
    // Only an animator that registered has anything to undo, and findService may give null, in
    // which case there is no list to leave.
    if (registered_ && hasWorld())
        if (auto* s = world().findService<AnimationService>()) s->remove(this);
}

// The single place where a layer changes state. It poses the object at once but fires no events:
// one at time 0 goes out in the next advance, whose range includes its start. Events before a
// later starting time are skipped.
void Animator::enter(int layer, const AnimState* s, float time) {
    layers_[layer].state = s;
    layers_[layer].time = time;
    // Counted even when the same state is entered again, so a running advance notices a restart
    // that comparing states would miss.
    ++entered_[layer];
    if (s) applyCurves(*s, time, object());
}

// A negative layer means the lowest layer that has the state. A negative normalizedTime means play
// from the start unless it is already current; zero or more always restarts there, so 0.25 of a
// state of length 2 begins at 0.5. An unknown state is logged and the current one goes on.
void Animator::play(std::string_view stateName, int layer, float normalizedTime) {
    ensureSet();
    const AnimState* s = nullptr;
    if (set_) {
        if (layer < 0) {
            s = set_->state(stateName);
        } else {
            for (const AnimState& st : set_->states)
                if (st.layer == layer && st.name == stateName) s = &st;
        }
    }
    if (!s) {
        world().log("animation: " + object().path() + " has no state '" + std::string(stateName) + "'" +
                    (set_ ? " in '" + animationSet + "'" : std::string(" (no animation set)")));
        return;
    }
    AnimLayerState& L = layers_[s->layer];
    if (normalizedTime < 0) {
        // This also holds for a state that has reached its end: it stays there unless a time is
        // given.
        if (L.state == s) return;  // already playing: not restarted
        enter(s->layer, s, 0);
    } else {
        enter(s->layer, s, normalizedTime * s->length);
    }
}

// Only stores the value. Transitions look at it in the next advance, so a parameter set and
// cleared before then starts nothing.
void Animator::setBool(std::string_view param, bool v) {
    ensureSet();
    auto it = params_.find(param);
    if (it == params_.end()) {
        world().log("animation: " + object().path() + " has no parameter '" + std::string(param) + "'");
        return;
    }
    it->second = v;
}

// Unknown parameters read as false. Being const, this does not load the set, so before loading
// every parameter reads as false.
bool Animator::getBool(std::string_view param) const {
    auto it = params_.find(param);
    return it != params_.end() && it->second;
}

bool Animator::hasState(std::string_view stateName) const { return set_ && set_->state(stateName); }

std::string Animator::currentState(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size()) || !layers_[layer].state) return "";
    return layers_[layer].state->name;
}

// Looping states give the position within the current pass: time 5 with length 2 is 2.5 passes, so
// 0.5. Others are not wrapped and give 1 when held at the end.
float Animator::normalizedTime(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size()) || !layers_[layer].state) return 0;
    const AnimLayerState& L = layers_[layer];
    const float n = L.time / L.state->length;
    return L.state->loop ? n - std::floor(n) : n;
}

// A state held at its end still counts as playing, because it stays the layer's current state.
bool Animator::isPlaying(std::string_view stateName) const {
    for (const AnimLayerState& L : layers_)
        if (L.state && L.state->name == stateName) return true;
    return false;
}

// Transitions are tried in file order and see the changes made by earlier ones: with A to B listed
// before B to C and both conditions true, one call goes from A to C. The source is compared with
// the state on the target's layer.
void Animator::checkTransitions() {
    for (const AnimTransition& t : set_->transitions) {
        const AnimState* to = set_->state(t.to);
        AnimLayerState& L = layers_[to->layer];
        // Without this, a "*" transition whose conditions stay true would restart its target each
        // frame.
        if (L.state == to) continue;
        if (t.from != "*" && (!L.state || L.state->name != t.from)) continue;
        bool all = true;
        for (auto& [p, v] : t.when) all = all && getBool(p) == v;
        if (all) enter(to->layer, to, 0);
    }
}

// Transitions come first, so a state entered by one gets this frame's time. They are checked even
// at speed 0, which only stops the play heads.
void Animator::advance(float dt) {
    if (!set_) return;
    checkTransitions();
    dt *= speed;
    for (size_t l = 0; l < layers_.size(); ++l) {
        float left = dt;
        // Each hop plays one state and may pass leftover time to its next. The limit bounds the
        // work when very short states follow each other in a long frame; time left after 16 hops
        // is dropped.
        for (int hop = 0; hop < 16 && left > 0; ++hop) {
            AnimLayerState& L = layers_[l];
            const AnimState* s = L.state;
            if (!s) break;
            // Taken before events are sent; a different count afterwards means that an event
            // entered a state on this layer.
            const uint64_t mark = entered_[l];
            const double from = L.time;
            double to = from + left;
            float carried = 0;
            if (!s->loop && to >= s->length) {
                // Time past the end is kept for the next state: at 0.9 of length 1 with 0.3 to
                // spend, this state stops at 1 and 0.2 is carried.
                carried = static_cast<float>(to - s->length);
                to = s->length;
                if (from >= s->length) {  // held at its end
                    if (s->next.empty()) break;
                }
            }
            // The time and pose are written before the events go out. Written afterwards, they
            // would overwrite what an event's own play call had just set.
            L.time = to;
            applyCurves(*s, L.time, object());
            fireBetween(*s, from, to, [&](const AnimEvent& e) { object().sendMessage(e.method, e.arg); },
                        [&] { return entered_[l] == mark && isActiveAndEnabled(); });
            // An event can disable the component or its object; the remaining layers then stay
            // where they are until it is active again.
            if (!isActiveAndEnabled()) return;
            if (entered_[l] != mark) break;  // an event played another state: it starts next frame
            // Ends the hops for this layer unless a following state takes over the carried time
            // below.
            left = 0;
            if (!s->loop && L.time >= s->length && !s->next.empty()) {
                const AnimState* n = nullptr;
                for (const AnimState& st : set_->states)
                    if (st.name == s->next) n = &st;
                if (n) {
                    enter(n->layer, n, 0);
                    left = carried;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- LegacyAnimation

NL_REGISTER(LegacyAnimation, Component)

void LegacyAnimation::bind(Binder<LegacyAnimation>& b) {
    b.assetField("clip", &LegacyAnimation::clip, "animclip");
    b.field("clips", &LegacyAnimation::clips);
    b.field("playAutomatically", &LegacyAnimation::playAutomatically);
    b.method("Play", &LegacyAnimation::playByName);
    b.method("Stop", &LegacyAnimation::stop);
    b.validate([](LegacyAnimation& a, World& w, std::vector<std::pair<std::string, std::string>>& out) {
        for (const std::string& c : a.clips)
            if (!w.service<AnimationService>().clip(c)) out.emplace_back("clips", "unknown animclip '" + c + "'");
    });
}

void LegacyAnimation::Awake() {
    if (!registered_) {
        world().service<AnimationService>().add(this);
        registered_ = true;
    }
}

// The automatic clip begins in Start, not in Awake, where the component only registers.
void LegacyAnimation::Start() {
    if (playAutomatically && !clip.empty()) play();
}

LegacyAnimation::~LegacyAnimation() {
    if (registered_ && hasWorld())
        if (auto* s = world().findService<AnimationService>()) s->remove(this);
}

// An empty name means the clip field. Names are looked up in the shared table, so a clip need not
// be listed in clips to be played. Playing the current clip again restarts it, and an unknown name
// leaves the current one running.
void LegacyAnimation::play(std::string_view clipName) {
    const std::string name(clipName.empty() ? std::string_view(clip) : clipName);
    const AnimClip* c = world().service<AnimationService>().clip(name);
    if (!c) {
        world().log("animation: " + object().path() + " has no clip '" + name + "'");
        return;
    }
    current_ = c;
    time_ = 0;
    ++entered_;
    applyCurves(*c, 0, object());
}

// The object keeps the pose it had. The count goes up so that a stop called from an event also
// ends the sending of further events in that frame.
void LegacyAnimation::stop() {
    current_ = nullptr;
    time_ = 0;
    ++entered_;
}

bool LegacyAnimation::isPlaying(std::string_view clipName) const { return current_ && current_->name == clipName; }

const std::string& LegacyAnimation::playing() const {
    // Returned by reference when nothing plays, so the empty string has to outlive the call.
    static const std::string none;
    return current_ ? current_->name : none;
}

void LegacyAnimation::advance(float dt) {
    // An event may change current_ while this runs, so the clip being advanced is held separately.
    const AnimClip* c = current_;
    if (!c) return;
    const uint64_t mark = entered_;
    const double from = time_;
    double to = from + dt;
    // Time past the end is dropped, as a clip has no next state to take it: at 0.9 of length 1, a
    // step of 0.3 stops at 1.
    if (!c->loop && to >= c->length) to = c->length;
    time_ = to;
    applyCurves(*c, time_, object());
    fireBetween(*c, from, to, [&](const AnimEvent& e) { object().sendMessage(e.method, e.arg); },
                [&] { return entered_ == mark && isActiveAndEnabled(); });
    // Comes after the events, so one at the very end still finds the clip playing. The count check
    // keeps a clip started by such an event from being cleared here.
    if (entered_ == mark && !c->loop && time_ >= c->length) current_ = nullptr;  // a clip ends, as legacy clips do
}

}  // namespace nl
