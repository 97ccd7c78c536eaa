// Animation controllers and legacy clips: play heads on game time, events as messages.
#include "platform/animation.h"

#include "engine/scene_loader.h"
#include "engine/services/asset_files.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

namespace nl {

using nlohmann::json;

namespace {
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

std::vector<AnimEvent> parseEvents(const json& j, const std::string& where, float length) {
    std::vector<AnimEvent> out;
    if (j.is_null()) return out;
    if (!j.is_array()) throw std::runtime_error(where + ": \"events\" must be a list");
    for (const json& e : j) {
        if (!e.is_object()) throw std::runtime_error(where + ": an event must be an object");
        AnimEvent ev;
        ev.time = services::numberOr(e, "time", 0, where);
        if (ev.time < 0 || ev.time > length)
            throw std::runtime_error(where + ": event time " + std::to_string(ev.time) + " is outside 0.." +
                                     std::to_string(length));
        if (!e.contains("method") || !e["method"].is_string() || e["method"].get<std::string>().empty())
            throw std::runtime_error(where + ": an event needs a \"method\" name");
        ev.method = e["method"].get<std::string>();
        try {
            ev.arg = services::argFromJson(e.value("arg", json()));
        } catch (const std::exception& x) {
            throw std::runtime_error(where + ": event " + ev.method + ": " + x.what());
        }
        out.push_back(std::move(ev));
    }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return out;
}

template <class V, class Read>
std::vector<std::pair<float, V>> parseCurve(const json& s, const char* key, float length, const std::string& at, Read&& read) {
    std::vector<std::pair<float, V>> out;
    auto it = s.find(key);
    if (it == s.end()) return out;
    if (!it->is_array()) throw std::runtime_error(at + ": \"" + key + "\" must be a list of [time, value]");
    for (const json& k : *it) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number())
            throw std::runtime_error(at + ": \"" + key + "\" keys are [time, value]");
        const float t = k[0].get<float>();
        if (t < 0 || t > length) throw std::runtime_error(at + ": a \"" + key + "\" key is outside 0..length");
        out.emplace_back(t, read(k[1]));
    }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return out;
}

AnimState parseState(const json& s, const std::string& where) {
    if (!s.is_object()) throw std::runtime_error(where + ": a state must be an object");
    AnimState st;
    st.name = s.value("name", std::string());
    if (st.name.empty()) throw std::runtime_error(where + ": a state needs a \"name\"");
    const std::string at = where + ": state " + st.name;
    st.length = services::numberOr(s, "length", 1, at);
    if (!(st.length > 0)) throw std::runtime_error(at + ": \"length\" must be above 0");
    st.loop = s.value("loop", false);
    st.layer = static_cast<int>(services::numberOr(s, "layer", 0, at));
    if (st.layer < 0 || st.layer > 15) throw std::runtime_error(at + ": \"layer\" must be 0..15");
    st.next = s.value("next", std::string());
    st.events = parseEvents(s.value("events", json()), at, st.length);
    st.alpha = parseCurve<float>(s, "alpha", st.length, at, [&](const json& v) {
        if (!v.is_number()) throw std::runtime_error(at + ": alpha values are numbers");
        return std::clamp(v.get<float>(), 0.0f, 1.0f);
    });
    auto vec = [&](const json& v) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            throw std::runtime_error(at + ": curve values are three numbers");
        return Vec3{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    };
    st.localPosition = parseCurve<Vec3>(s, "localPosition", st.length, at, vec);
    st.localEulerAngles = parseCurve<Vec3>(s, "localEulerAngles", st.length, at, vec);
    return st;
}

// Fires the events of `s` whose times fall in [from, to) of unwrapped play time; stops early
// when `still()` says the layer was re-entered by an event. Looping states fire each event once
// per pass.
template <class Fire, class Still>
void fireBetween(const AnimState& s, double from, double to, Fire&& fire, Still&& still) {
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
Vec3 sampleCurve(const std::vector<std::pair<float, Vec3>>& keys, float t) { return sampleKeys(keys, t); }

void applyCurves(const AnimState& s, float time, SceneObject& o) {
    if (!s.hasCurves()) return;
    float t = time;
    if (s.loop) t = std::fmod(time, s.length);
    else t = std::min(time, s.length);
    if (!s.alpha.empty())
        if (auto* f = o.getComponent<FadeGroup>()) f->alpha = sampleCurve(s.alpha, t);
    if (!s.localPosition.empty()) o.transform().setLocalPosition(sampleCurve(s.localPosition, t));
    if (!s.localEulerAngles.empty()) o.transform().setLocalEulerAngles(sampleCurve(s.localEulerAngles, t));
}

// ---------------------------------------------------------------- sets

const AnimState* AnimationSet::state(std::string_view n) const {
    for (int layer = 0; layer < layerCount; ++layer)
        for (const AnimState& s : states)
            if (s.layer == layer && s.name == n) return &s;
    return nullptr;
}

const AnimState* AnimationSet::firstOfLayer(int layer) const {
    for (const AnimState& s : states)
        if (s.layer == layer) return &s;
    return nullptr;
}

AnimationSet AnimationService::parseSet(std::string_view text, const std::string& name) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        throw std::runtime_error(name + ": " + e.what());
    }
    if (!j.is_object()) throw std::runtime_error(name + ": an animation set is an object");
    AnimationSet set;
    set.name = name;
    if (auto p = j.find("parameters"); p != j.end()) {
        if (!p->is_object()) throw std::runtime_error(name + ": \"parameters\" must be an object of booleans");
        for (auto& [k, v] : p->items()) {
            if (!v.is_boolean()) throw std::runtime_error(name + ": parameter " + k + " must be true or false");
            set.parameters[k] = v.get<bool>();
        }
    }
    const json states = j.value("states", json::array());
    if (!states.is_array() || states.empty()) throw std::runtime_error(name + ": \"states\" must be a non-empty list");
    for (const json& s : states) {
        AnimState st = parseState(s, name);
        for (const AnimState& o : set.states)
            if (o.name == st.name && o.layer == st.layer)
                throw std::runtime_error(name + ": state " + st.name + " appears twice on layer " +
                                         std::to_string(st.layer));
        set.layerCount = std::max(set.layerCount, st.layer + 1);
        set.states.push_back(std::move(st));
    }
    for (const AnimState& s : set.states)
        if (!s.next.empty() && !set.state(s.next))
            throw std::runtime_error(name + ": state " + s.name + ": \"next\" names no state '" + s.next + "'");
    const json transitions = j.value("transitions", json::array());
    for (const json& t : transitions) {
        AnimTransition tr;
        tr.from = t.value("from", std::string());
        tr.to = t.value("to", std::string());
        if (tr.from.empty() || tr.to.empty()) throw std::runtime_error(name + ": a transition needs \"from\" and \"to\"");
        if (tr.from != "*" && !set.state(tr.from))
            throw std::runtime_error(name + ": transition from unknown state '" + tr.from + "'");
        if (!set.state(tr.to)) throw std::runtime_error(name + ": transition to unknown state '" + tr.to + "'");
        const json when = t.value("when", json::object());
        for (auto& [k, v] : when.items()) {
            if (!set.parameters.count(k))
                throw std::runtime_error(name + ": transition " + tr.from + " -> " + tr.to + " uses unknown parameter '" +
                                         k + "'");
            if (!v.is_boolean()) throw std::runtime_error(name + ": transition condition " + k + " must be true or false");
            tr.when.emplace_back(k, v.get<bool>());
        }
        set.transitions.push_back(std::move(tr));
    }
    return set;
}

AnimationService::AnimationService(World& w) : world_(w) {}

const AnimationSet* AnimationService::set(const std::string& name) {
    if (auto it = sets_.find(name); it != sets_.end()) return it->second.get();
    std::unique_ptr<AnimationSet> loaded;
    if (auto path = services::assetPath(world_, "animsets", name)) {
        std::string text;
        if (readFile(*path, text)) {
            try {
                loaded = std::make_unique<AnimationSet>(parseSet(text, name));
            } catch (const std::exception& e) {
                world_.log(std::string("animation: ") + e.what());
            }
        }
    }
    return (sets_[name] = std::move(loaded)).get();
}

const AnimClip* AnimationService::clip(const std::string& name) {
    if (!clipsRead_) {
        clipsRead_ = true;
        const std::string path = world_.options().contentDir + "/animsets/clips.json";
        std::string text;
        if (readFile(path, text)) {
            try {
                json j = json::parse(text);
                for (auto& [k, v] : j.at("clips").items()) {
                    json s = v;
                    s["name"] = k;
                    AnimClip c = parseState(s, "clips.json");
                    clips_[k] = std::move(c);
                }
            } catch (const std::exception& e) {
                world_.log(std::string("animation: clips.json: ") + e.what());
                clips_.clear();
            }
        }
    }
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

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
    for (LegacyAnimation* a : std::vector<LegacyAnimation*>(legacy_))
        if (std::find(legacy_.begin(), legacy_.end(), a) != legacy_.end() && a->isActiveAndEnabled())
            world_.guarded(a, "advance", [&] { a->advance(dt); });
}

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

void Animator::ensureSet() {
    if (set_ || animationSet.empty()) return;
    set_ = world().service<AnimationService>().set(animationSet);
    if (!set_) return;
    layers_.assign(set_->layerCount, {});
    entered_.assign(set_->layerCount, 0);
    params_ = set_->parameters;
    for (int l = 0; l < set_->layerCount; ++l) {
        const AnimState* s = set_->firstOfLayer(l);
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
    if (registered_ && hasWorld())
        if (auto* s = world().findService<AnimationService>()) s->remove(this);
}

void Animator::enter(int layer, const AnimState* s, float time) {
    layers_[layer].state = s;
    layers_[layer].time = time;
    ++entered_[layer];
    if (s) applyCurves(*s, time, object());
}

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
        if (L.state == s) return;  // already playing: not restarted
        enter(s->layer, s, 0);
    } else {
        enter(s->layer, s, normalizedTime * s->length);
    }
}

void Animator::setBool(std::string_view param, bool v) {
    ensureSet();
    auto it = params_.find(param);
    if (it == params_.end()) {
        world().log("animation: " + object().path() + " has no parameter '" + std::string(param) + "'");
        return;
    }
    it->second = v;
}

bool Animator::getBool(std::string_view param) const {
    auto it = params_.find(param);
    return it != params_.end() && it->second;
}

bool Animator::hasState(std::string_view stateName) const { return set_ && set_->state(stateName); }

std::string Animator::currentState(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size()) || !layers_[layer].state) return "";
    return layers_[layer].state->name;
}

float Animator::normalizedTime(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size()) || !layers_[layer].state) return 0;
    const AnimLayerState& L = layers_[layer];
    const float n = L.time / L.state->length;
    return L.state->loop ? n - std::floor(n) : n;
}

bool Animator::isPlaying(std::string_view stateName) const {
    for (const AnimLayerState& L : layers_)
        if (L.state && L.state->name == stateName) return true;
    return false;
}

void Animator::checkTransitions() {
    for (const AnimTransition& t : set_->transitions) {
        const AnimState* to = set_->state(t.to);
        AnimLayerState& L = layers_[to->layer];
        if (L.state == to) continue;
        if (t.from != "*" && (!L.state || L.state->name != t.from)) continue;
        bool all = true;
        for (auto& [p, v] : t.when) all = all && getBool(p) == v;
        if (all) enter(to->layer, to, 0);
    }
}

void Animator::advance(float dt) {
    if (!set_) return;
    checkTransitions();
    dt *= speed;
    for (size_t l = 0; l < layers_.size(); ++l) {
        float left = dt;
        for (int hop = 0; hop < 16 && left > 0; ++hop) {
            AnimLayerState& L = layers_[l];
            const AnimState* s = L.state;
            if (!s) break;
            const uint64_t mark = entered_[l];
            const double from = L.time;
            double to = from + left;
            float carried = 0;
            if (!s->loop && to >= s->length) {
                carried = static_cast<float>(to - s->length);
                to = s->length;
                if (from >= s->length) {  // held at its end
                    if (s->next.empty()) break;
                }
            }
            L.time = to;
            applyCurves(*s, L.time, object());
            fireBetween(*s, from, to, [&](const AnimEvent& e) { object().sendMessage(e.method, e.arg); },
                        [&] { return entered_[l] == mark && isActiveAndEnabled(); });
            if (!isActiveAndEnabled()) return;
            if (entered_[l] != mark) break;  // an event played another state: it starts next frame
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

void LegacyAnimation::Start() {
    if (playAutomatically && !clip.empty()) play();
}

LegacyAnimation::~LegacyAnimation() {
    if (registered_ && hasWorld())
        if (auto* s = world().findService<AnimationService>()) s->remove(this);
}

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

void LegacyAnimation::stop() {
    current_ = nullptr;
    time_ = 0;
    ++entered_;
}

bool LegacyAnimation::isPlaying(std::string_view clipName) const { return current_ && current_->name == clipName; }

const std::string& LegacyAnimation::playing() const {
    static const std::string none;
    return current_ ? current_->name : none;
}

void LegacyAnimation::advance(float dt) {
    const AnimClip* c = current_;
    if (!c) return;
    const uint64_t mark = entered_;
    const double from = time_;
    double to = from + dt;
    if (!c->loop && to >= c->length) to = c->length;
    time_ = to;
    applyCurves(*c, time_, object());
    fireBetween(*c, from, to, [&](const AnimEvent& e) { object().sendMessage(e.method, e.arg); },
                [&] { return entered_ == mark && isActiveAndEnabled(); });
    if (entered_ == mark && !c->loop && time_ >= c->length) current_ = nullptr;  // a clip ends, as legacy clips do
}

}  // namespace nl
