// Cutscenes: files with a length, a camera path and timed events, played on game time.
#include "platform/cutscene.h"

#include "engine/scene_loader.h"
#include "engine/services/asset_files.h"

#include <algorithm>

namespace nl {

namespace {
// The keys each kind of object in a cutscene has: every key Cutscenes::parse reads.
const services::FileReader::Keys kCutsceneKeys{"a cutscene", {"length", "camera", "events"}};
const services::FileReader::Keys kCameraKeys{"a camera key", {"time", "position", "rotation"}};
const services::FileReader::Keys kEventKeys{"an event", {"name", "atEnd", "time", "target", "method", "arg"}};

// The initialiser exists for its side effect: it puts the kind into the defaults at static
// initialisation. Asking whether a cutscene exists goes through get(), the same route that play()
// takes.
const bool kindRegistered = [] {
    registerAssetKind("cutscene", [](World& w, const std::string& n) { return w.service<Cutscenes>().get(n) != nullptr; });
    return true;
}();
}  // namespace

// Checks the whole file and throws at the first problem, so a returned cutscene has a length above
// 0, times within 0..length, and camera keys and events in time order.
Cutscene Cutscenes::parse(std::string_view text, const std::string& name, const std::string& file) {
    using jdom::Value;
    const jdom::Document doc = services::parseDocument(text, file.empty() ? "cutscenes/" + name + ".json" : file);
    const services::FileReader r(doc);
    r.expectObject(doc.root, "", "", "a cutscene is an object");
    const services::FileReader::Fields j = r.fields(doc.root, kCutsceneKeys, "");
    Cutscene c;
    c.name = name;
    c.length = j.number("length", -1, "");
    // The fallback of -1 makes an absent length fail the same test. The error then points at the
    // object, as there is no key to point at.
    if (!(c.length > 0)) r.fail(j.member("length") ? j.member("length")->offset : j.value().offset, "", "length", "must be above 0");
    if (const Value* camera = j.list("camera", "")) {
        for (size_t i = 0; i < camera->items.size(); ++i) {
            const std::string at = "camera[" + std::to_string(i) + "]";
            r.expectObject(camera->items[i], at, "", "a camera key is an object");
            const services::FileReader::Fields k = r.fields(camera->items[i], kCameraKeys, at);
            CutsceneKey key;
            key.time = k.number("time", 0, at);
            key.position = k.vec3("position", key.position, at);
            key.rotation = k.vec3("rotation", key.rotation, at);
            // An absent time is 0, which is in range, so the member is there whenever this fails.
            if (key.time < 0 || key.time > c.length) r.fail(k.member("time")->offset, at, "time", "is outside 0..length");
            c.camera.push_back(key);
        }
    }
    // A stable sort keeps file order for equal times. poseCamera relies on that: of two keys at
    // one time, the later in the file takes over, which makes a cut.
    std::stable_sort(c.camera.begin(), c.camera.end(), [](auto& a, auto& b) { return a.time < b.time; });
    if (const Value* events = j.list("events", "")) {
        for (size_t i = 0; i < events->items.size(); ++i) {
            const std::string index = "events[" + std::to_string(i) + "]";
            const Value& v = events->items[i];
            r.expectObject(v, index, "", "an event is an object");
            // An unknown key is named under the event's name when it has one ("event Roar: tagret").
            const services::FileReader::Fields e =
                r.fields(v, kEventKeys, services::FileReader::entryName(v, "event", index));
            CutsceneEvent ev;
            // Read under the index, because the event's name isn't known until this succeeds;
            // later messages use the name.
            ev.name = e.text("name", "", index);
            const std::string at = "event " + (ev.name.empty() ? index : ev.name);
            ev.atEnd = e.boolean("atEnd", false, at);
            // With atEnd set, a time in the file is not read.
            ev.time = ev.atEnd ? c.length : e.number("time", 0, at);
            if (ev.time < 0 || ev.time > c.length) r.fail(e.member("time")->offset, at, "time", "is outside 0..length");
            // An event placed exactly at the length becomes an end event: with length 5, a time of
            // 5 has the same effect as atEnd. So each event left unmarked has a time below the
            // length.
            if (ev.time >= c.length) ev.atEnd = true;
            ev.target = e.text("target", "", at);
            ev.method = e.text("method", "", at);
            if (ev.name.empty() && ev.method.empty()) r.fail(v, at, "", "an event needs a name or a method");
            if (!ev.target.empty() && ev.method.empty()) r.fail(e.member("target")->offset, at, "target", "a target needs a method");
            ev.arg = e.arg("arg", at);
            c.events.push_back(std::move(ev));
        }
    }
    // End events carry the length as their time and so sort last; fireUpTo can then stop at the
    // first event that isn't due.
    std::stable_sort(c.events.begin(), c.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return c;
}

Cutscenes::Cutscenes(World& w) : world_(w) {}

const Cutscene* Cutscenes::get(const std::string& name) {
    return cache_.get(world_, name, [&](std::string_view text, const std::string&) { return parse(text, name); });
}

void Cutscenes::add(CutscenePlayer* p) { players_.push_back(p); }
void Cutscenes::remove(CutscenePlayer* p) { std::erase(players_, p); }

void Cutscenes::afterUpdate() {
    const float dt = world_.deltaTime();
    if (dt <= 0) return;  // game time stands still
    // Goes over a copy, because an event handler may add or remove players during the loop. The
    // search in the live list comes before p is dereferenced, so a player removed meanwhile is
    // skipped.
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
    // Registering twice would advance the player twice a frame.
    if (!registered_) {
        world().service<Cutscenes>().add(this);
        registered_ = true;
    }
}

void CutscenePlayer::Start() {
    if (playOnAwake) play();
}

// Takes the pointer out of the service's list, which would otherwise dangle. findService may give
// null, so the result is tested.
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
    // Poses the camera at time 0 at once, while events at time 0 wait for the first advance.
    poseCamera();
}

void CutscenePlayer::stop() { playing_ = false; }

// Jumps to the end without dropping events: finish() fires the ones still waiting, in order.
void CutscenePlayer::skip() {
    if (!playing_) return;
    world().log("cutscene: skip " + cutscene);
    time_ = asset_->length;
    finish();
}

// Fires due events from next_ on. The loop tests playing_ and asset_ again each time, since a
// handler may stop the player or start another cutscene.
void CutscenePlayer::fireUpTo(float t, bool includeEnd) {
    const Cutscene* c = asset_;
    while (playing_ && asset_ == c && next_ < c->events.size()) {
        const CutsceneEvent& e = c->events[next_];
        // The comparison is strict: an event at 1.0 doesn't fire when t is exactly 1.0, but on the
        // next step past it. End events wait for finish().
        if (e.atEnd ? !includeEnd : e.time >= t) break;
        // Moved on before the handlers run, so one that calls skip() doesn't get the same event
        // again.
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
            // A method without a target goes to the player's own object.
            object().sendMessage(e.method, e.arg);
        }
    }
}

void CutscenePlayer::finish() {
    // Kept in a local, because a handler may change asset_ while the events fire.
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
        // Held at the length, so the last pose is exact: 4.95 plus 0.1 in a cutscene of 5 gives 5,
        // not 5.05.
        time_ = asset_->length;
        finish();
        return;
    }
    // The pose comes before the events, so handlers see the camera where it belongs at this time.
    poseCamera();
    fireUpTo(time_, false);
}

void CutscenePlayer::poseCamera() {
    if (!asset_ || asset_->camera.empty()) return;
    SceneObject* cam = camera.get();
    if (!cam) return;
    const auto& keys = asset_->camera;
    // Finds the last key whose time has been reached, starting from the first. With keys at 0, 2
    // and 4 and time_ 3, i is 1 and u is 0.5. Past the last key there is nothing to blend with, so
    // its pose holds.
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= time_) ++i;
    Vec3 p = keys[i].position;
    Quat r = math::euler(keys[i].rotation);
    // Two keys may share a time, and while time_ is before both, the division would be by zero
    // without this test.
    if (i + 1 < keys.size() && keys[i + 1].time > keys[i].time) {
        const float u = (time_ - keys[i].time) / (keys[i + 1].time - keys[i].time);
        p = math::lerp(p, keys[i + 1].position, u);
        r = math::slerp(r, math::euler(keys[i + 1].rotation), u);
    }
    cam->transform().setPosition(p);
    cam->transform().setRotation(r);
}

}  // namespace nl
