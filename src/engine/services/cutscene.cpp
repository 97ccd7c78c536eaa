// Cutscenes: files with a length, a camera path and timed events, played on game time.
#include "platform/cutscene.h"

#include "engine/scene_loader.h"
#include "engine/services/asset_files.h"

#include <algorithm>

namespace nl {

using nlohmann::json;

namespace {
const bool kindRegistered = [] {
    registerAssetKind("cutscene", [](World& w, const std::string& n) { return w.service<Cutscenes>().get(n) != nullptr; });
    return true;
}();

Vec3 vec3(const json& j, const std::string& at) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        throw std::runtime_error(at + " must be three numbers");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}
}  // namespace

Cutscene Cutscenes::parse(std::string_view text, const std::string& name) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        throw std::runtime_error(name + ": " + e.what());
    }
    if (!j.is_object()) throw std::runtime_error(name + ": a cutscene is an object");
    Cutscene c;
    c.name = name;
    c.length = services::numberOr(j, "length", -1, name);
    if (!(c.length > 0)) throw std::runtime_error(name + ": \"length\" must be above 0");
    const json camera = j.value("camera", json::array()), events = j.value("events", json::array());
    for (const json& k : camera) {
        CutsceneKey key;
        key.time = services::numberOr(k, "time", 0, name + ": camera key");
        key.position = vec3(k.value("position", json::array({0, 0, 0})), name + ": camera key position");
        key.rotation = vec3(k.value("rotation", json::array({0, 0, 0})), name + ": camera key rotation");
        if (key.time < 0 || key.time > c.length) throw std::runtime_error(name + ": a camera key is outside 0..length");
        c.camera.push_back(key);
    }
    std::stable_sort(c.camera.begin(), c.camera.end(), [](auto& a, auto& b) { return a.time < b.time; });
    for (const json& e : events) {
        CutsceneEvent ev;
        ev.name = e.value("name", std::string());
        const std::string at = name + ": event " + (ev.name.empty() ? "?" : ev.name);
        ev.atEnd = e.value("atEnd", false);
        ev.time = ev.atEnd ? c.length : services::numberOr(e, "time", 0, at);
        if (ev.time < 0 || ev.time > c.length) throw std::runtime_error(at + ": time is outside 0..length");
        if (ev.time >= c.length) ev.atEnd = true;
        ev.target = e.value("target", std::string());
        ev.method = e.value("method", std::string());
        if (ev.name.empty() && ev.method.empty()) throw std::runtime_error(at + ": an event needs a name or a method");
        if (!ev.target.empty() && ev.method.empty()) throw std::runtime_error(at + ": a target needs a method");
        try {
            ev.arg = services::argFromJson(e.value("arg", json()));
        } catch (const std::exception& x) {
            throw std::runtime_error(at + ": " + x.what());
        }
        c.events.push_back(std::move(ev));
    }
    std::stable_sort(c.events.begin(), c.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return c;
}

Cutscenes::Cutscenes(World& w) : world_(w) {}

const Cutscene* Cutscenes::get(const std::string& name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second.get();
    std::unique_ptr<Cutscene> loaded;
    if (auto path = services::assetPath(world_, "cutscenes", name)) {
        std::string text;
        if (readFile(*path, text)) {
            try {
                loaded = std::make_unique<Cutscene>(parse(text, name));
            } catch (const std::exception& e) {
                world_.log(std::string("cutscene: ") + e.what());
            }
        }
    }
    return (cache_[name] = std::move(loaded)).get();
}

void Cutscenes::add(CutscenePlayer* p) { players_.push_back(p); }
void Cutscenes::remove(CutscenePlayer* p) { std::erase(players_, p); }

void Cutscenes::afterUpdate() {
    const float dt = world_.deltaTime();
    if (dt <= 0) return;  // game time stands still
    for (CutscenePlayer* p : std::vector<CutscenePlayer*>(players_))
        if (std::find(players_.begin(), players_.end(), p) != players_.end() && p->isPlaying() && p->isActiveAndEnabled())
            world_.guarded(p, "advance", [&] { p->advance(dt); });
}

// ---------------------------------------------------------------- the player

NL_REGISTER(CutscenePlayer, Component)

void CutscenePlayer::bind(Binder<CutscenePlayer>& b) {
    b.assetField("cutscene", &CutscenePlayer::cutscene, "cutscene").require();
    b.field("camera", &CutscenePlayer::camera);
    b.field("playOnAwake", &CutscenePlayer::playOnAwake);
    b.method("Play", &CutscenePlayer::Play);
    b.method("Skip", &CutscenePlayer::Skip);
    b.method("Stop", &CutscenePlayer::stop);
}

void CutscenePlayer::Awake() {
    if (!registered_) {
        world().service<Cutscenes>().add(this);
        registered_ = true;
    }
}

void CutscenePlayer::Start() {
    if (playOnAwake) play();
}

CutscenePlayer::~CutscenePlayer() {
    if (registered_ && hasWorld())
        if (auto* s = world().findService<Cutscenes>()) s->remove(this);
}

void CutscenePlayer::play() {
    asset_ = cutscene.empty() ? nullptr : world().service<Cutscenes>().get(cutscene);
    if (!asset_) {
        world().log("cutscene: " + object().path() + ": unknown cutscene '" + cutscene + "'");
        return;
    }
    world().log("cutscene: play " + cutscene);
    time_ = 0;
    next_ = 0;
    playing_ = true;
    poseCamera();
}

void CutscenePlayer::stop() { playing_ = false; }

void CutscenePlayer::skip() {
    if (!playing_) return;
    world().log("cutscene: skip " + cutscene);
    time_ = asset_->length;
    finish();
}

void CutscenePlayer::fireUpTo(float t, bool includeEnd) {
    const Cutscene* c = asset_;
    while (playing_ && asset_ == c && next_ < c->events.size()) {
        const CutsceneEvent& e = c->events[next_];
        if (e.atEnd ? !includeEnd : e.time >= t) break;
        ++next_;
        if (onEvent) onEvent(e);
        if (!e.target.empty()) {
            SceneObject* o = world().findByPath(e.target);
            if (!o) {
                world().log("cutscene: " + c->name + ": event " + e.name + ": no object " + e.target);
                continue;
            }
            o->sendMessage(e.method, e.arg);
        } else if (!e.method.empty()) {
            object().sendMessage(e.method, e.arg);
        }
    }
}

void CutscenePlayer::finish() {
    const Cutscene* c = asset_;
    poseCamera();
    fireUpTo(c->length, true);
    if (asset_ == c && time_ >= c->length) {  // an end event may have started it again
        playing_ = false;
        world().log("cutscene: end " + c->name);
    }
}

void CutscenePlayer::advance(float dt) {
    if (!playing_) return;
    time_ += dt;
    if (time_ >= asset_->length) {
        time_ = asset_->length;
        finish();
        return;
    }
    poseCamera();
    fireUpTo(time_, false);
}

void CutscenePlayer::poseCamera() {
    if (!asset_ || asset_->camera.empty()) return;
    SceneObject* cam = camera.get();
    if (!cam) return;
    const auto& keys = asset_->camera;
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= time_) ++i;
    Vec3 p = keys[i].position;
    Quat r = math::euler(keys[i].rotation);
    if (i + 1 < keys.size() && keys[i + 1].time > keys[i].time) {
        const float u = (time_ - keys[i].time) / (keys[i + 1].time - keys[i].time);
        p = math::lerp(p, keys[i + 1].position, u);
        r = math::slerp(r, math::euler(keys[i + 1].rotation), u);
    }
    cam->transform().setPosition(p);
    cam->transform().setRotation(r);
}

}  // namespace nl
