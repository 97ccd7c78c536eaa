// Sound: the clip table, the listener and audio sources. Voices keep their position on unscaled
// time; a mixer, when the front end gives one, hears about every change.
#include "platform/audio.h"

#include "engine/scene_loader.h"
#include "engine/services/asset_files.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <algorithm>

namespace nl {

namespace {
// Runs once while static objects are initialised; the true it returns only gives the constant a
// value. The lambda asks the Audio service of the world it is given, so a name is looked up when
// someone checks it, not at registration.
const bool kindRegistered = [] {
    registerAssetKind("clip", [](World& w, const std::string& n) { return w.service<Audio>().hasClip(n); });
    return true;
}();
}  // namespace

void checkClips(World& w, const std::vector<std::string>& clips, const std::string& field,
                std::vector<std::pair<std::string, std::string>>& out) {
    for (const std::string& c : clips)
        if (!w.service<Audio>().hasClip(c)) out.emplace_back(field, "unknown clip '" + c + "'");
}

// ---------------------------------------------------------------- Audio

Audio::Audio(World& w) : world_(w) {}

namespace {
// The keys each kind of object in the sound-clip table has: every key Audio::parseClips reads.
const services::FileReader::Keys kClipTableKeys{"a clip table", {"clips"}};
const services::FileReader::Keys kClipKeys{"a clip", {"length", "synth"}};
const services::FileReader::Keys kSynthKeys{"a synth", {"kind", "frequency", "frequencyEnd", "pulseRate", "attack",
                                                        "decay", "sustain", "release", "gain"}};
}  // namespace

// Builds the whole table in a local map and throws at the first problem, so a caller gets either a
// complete table or none; one bad clip refuses the file.
std::map<std::string, AudioClipInfo, std::less<>> Audio::parseClips(std::string_view text, const std::string& file) {
    using jdom::Value;
    const jdom::Document doc = services::parseDocument(text, file);
    const services::FileReader r(doc);
    r.expectObject(doc.root, "", "", "a clip table is an object");
    const Value* clips = r.fields(doc.root, kClipTableKeys, "").object("clips", "");
    if (!clips) r.fail(doc.root, "", "clips", "a clip table has \"clips\", an object of clips by name");
    std::map<std::string, AudioClipInfo, std::less<>> out;
    for (const jdom::Member& m : clips->members) {
        const std::string at = "clip " + m.key;
        r.expectObject(m.value, at, "", "a clip is an object");
        const services::FileReader::Fields clip = r.fields(m.value, kClipKeys, at);
        AudioClipInfo c;
        c.name = m.key;
        c.length = clip.number("length", 1, at);
        // Written as a negated test so that NaN is refused too. A missing length becomes 1 and
        // passes, so the member is there whenever this fails. AudioSource::advance relies on the
        // rule: it takes a looping position modulo the length.
        if (!(c.length > 0)) r.fail(clip.member("length")->offset, at, "length", "must be above 0");
        if (const Value* synth = clip.object("synth", at)) {
            const services::FileReader::Fields s = r.fields(*synth, kSynthKeys, at + ": synth");
            ClipSynth& y = c.synth;
            y.kind = s.text("kind", y.kind, at + ": synth");
            if (y.kind != "tone" && y.kind != "noise" && y.kind != "sweep" && y.kind != "pulse")
                r.fail(s.member("kind")->offset, at + ": synth", "kind", "is tone, noise, sweep or pulse, not '" + y.kind + "'");
            // Each pointer aims at a field that already holds its ClipSynth default, and that
            // value is also the fallback, so a key missing from the file leaves the field as it
            // was.
            const std::pair<const char*, float*> numbers[] = {
                {"frequency", &y.frequency}, {"pulseRate", &y.pulseRate}, {"attack", &y.attack}, {"decay", &y.decay},
                {"sustain", &y.sustain},     {"release", &y.release},     {"gain", &y.gain}};
            for (auto [key, out] : numbers) *out = s.number(key, *out, at + ": synth");
            // Has to come after the loop above, because its fallback is the frequency just read: a
            // synth with frequency 440 and no frequencyEnd ends at 440 as well.
            y.frequencyEnd = s.number("frequencyEnd", y.frequency, at + ": synth");
            // Checks the members as written in the file, so one loop covers every number,
            // frequencyEnd included, and can point at the offending key. Zero passes; the text
            // member kind is stepped over.
            for (const jdom::Member& k : synth->members)
                if (k.value.isNumber() && k.value.number() < 0) r.fail(k.offset, at + ": synth", k.key, "must not be negative");
        }
        out[m.key] = std::move(c);
    }
    return out;
}

void Audio::readClips() {
    // Set before the file is read, so that a missing or broken file is tried and logged once, not
    // on every lookup. The table then stays empty and every clip name is unknown.
    clipsRead_ = true;
    const std::string path = world_.options().contentDir + "/audio/clips.json";
    std::string text;
    if (!readFile(path, text)) {
        world_.log("audio: audio/clips.json: cannot read the file");
        return;
    }
    try {
        clips_ = parseClips(text, "audio/clips.json");
    } catch (const std::exception& e) {
        world_.log(std::string("audio: ") + e.what());
    }
}

// Returns a pointer into clips_, or null for an unknown name. Voices keep this pointer for as long
// as they play, so the table must not be refilled or trimmed while a source holds one.
const AudioClipInfo* Audio::clip(std::string_view name) {
    if (!clipsRead_) readClips();
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

const std::map<std::string, AudioClipInfo, std::less<>>& Audio::clips() {
    if (!clipsRead_) readClips();
    return clips_;
}

void Audio::setPaused(bool p) {
    if (p == paused_) return;
    paused_ = p;
    if (mixer_) mixer_->setPaused(p);
}

void Audio::setVolume(float v) {
    // Stored before the sources push their volumes, since effectiveVolume reads the master volume
    // back from this service.
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (mixer_) {
        mixer_->setMasterVolume(volume_);
        for (AudioSource* s : sources_) s->pushVolumes();
    }
}

// A mixer may arrive while sounds are already playing: it is given the pause state and master
// volume first, then every live voice from its current position, so a clip 2 seconds in does not
// start over. Null detaches the mixer, and voices go on being timed by afterUpdate.
void Audio::setMixer(Mixer* m) {
    mixer_ = m;
    if (!m) return;
    m->setPaused(paused_);
    m->setMasterVolume(volume_);
    for (AudioSource* s : sources_) {
        const Voice& v = s->mainVoice();
        if (v.clip) m->start(v.id, *v.clip, s->effectiveVolume(), v.loop, v.position);
        for (const Voice& o : s->oneShots()) m->start(o.id, *o.clip, s->effectiveVolume(o.volumeScale), false, o.position);
    }
}

namespace {
const Transform& rootOf(const Transform& t) {
    const Transform* r = &t;
    while (r->parent()) r = r->parent();
    return *r;
}
}  // namespace

// Without a main camera the listener sits at the origin with the identity rotation (glm's
// constructor takes w first), so callers need no special case.
void Audio::listener(Vec3& position, Quat& rotation) const {
    position = Vec3(0);
    rotation = Quat(1, 0, 0, 0);
    if (Camera* cam = Camera::main(world_)) {
        position = cam->transform().position();
        rotation = cam->transform().rotation();
    }
}

VoicePlacement Audio::placement(const AudioSource& s) const {
    VoicePlacement p;
    if (s.spatialBlend <= 0) return p;
    p.spatial = true;
    p.position = s.transform().position();
    Vec3 ear;
    Quat facing;
    listener(ear, facing);
    const Vec3 to = p.position - ear;
    const float d = glm::length(to);
    // Below 0.05 the direction to / d would be unstable or a division by zero, and there is no
    // room for a wall. findService is used so that asking for a placement does not itself depend
    // on physics being there; the voice is then spatial with no walls counted.
    if (d < 0.05f || !world_.findService<Physics>()) return p;
    // A ray from the ear to the source: every static collider on the way is a wall or a floor;
    // the source's own body and the listener's are stepped through.
    const Camera* cam = Camera::main(world_);
    const Transform* listenerRoot = cam ? &rootOf(cam->transform()) : nullptr;
    const Transform& sourceRoot = rootOf(s.transform());
    const Vec3 dir = to / d;
    Physics& physics = Physics::of(world_);
    Vec3 from = ear;
    float left = d;
    // Three limits end the walk: six casts, two counted walls, or 0.05 or less left to cover. The
    // cast limit matters because hits on own or moving bodies use up a cast without counting as
    // walls.
    for (int cast = 0; cast < 6 && p.walls < 2 && left > 0.05f; ++cast) {
        RaycastHit hit;
        if (!physics.raycast(from, dir, hit, left)) break;
        const Transform& hitRoot = rootOf(hit.transform());
        // Compares topmost ancestors, so a collider anywhere in the hierarchy of the source or the
        // camera is ignored. Whatever has a rigidbody is ignored too, which leaves static
        // colliders as walls.
        const bool own = &hitRoot == &sourceRoot || &hitRoot == listenerRoot || hit.rigidbody.exists();
        if (!own) ++p.walls;
        // With the source 10 away and a wall hit at 4, the step is 4.3: the next ray starts 4.3
        // along the line with 5.7 left. Starting at the hit point itself could find the same wall
        // again.
        const float step = hit.distance + 0.3f;  // past this wall's thickness
        from += dir * step;
        left -= step;
    }
    // The factors multiply per wall, so two walls give kWallGain squared; the loop above never
    // counts more than two.
    for (int w = 0; w < p.walls; ++w) p.wallGain *= kWallGain, p.wallHighs *= kWallHighs;
    return p;
}

// Works out what the listener should hear without needing a mixer. A source that is not spatial
// keeps its plain effective volume; otherwise distance and walls scale it, and the inverse camera
// rotation turns the offset into the listener's own axes.
Hearing Audio::hearing(const AudioSource& s) const {
    Hearing h;
    const VoicePlacement p = placement(s);
    h.gain = s.effectiveVolume();
    if (!p.spatial) return h;
    Vec3 ear;
    Quat facing;
    listener(ear, facing);
    h.distance = glm::length(p.position - ear);
    h.local = glm::inverse(facing) * (p.position - ear);
    h.walls = p.walls;
    h.highs = p.wallHighs;
    h.gain *= distanceGain(h.distance) * p.wallGain;
    return h;
}

void Audio::placeVoice(const AudioSource& s, uint64_t voice) {
    if (mixer_) mixer_->place(voice, placement(s));
}

void Audio::add(AudioSource* s) { sources_.push_back(s); }
void Audio::remove(AudioSource* s) { std::erase(sources_, s); }

void Audio::afterUpdate() {
    if (paused_) return;  // a paused listener holds every voice where it is
    const float dt = world_.unscaledDeltaTime();
    // Advances every source before any is placed, so voices that ended this frame are already
    // cleared and cost no ray walk below.
    for (AudioSource* s : std::vector<AudioSource*>(sources_)) {
        s->advance(dt);
        if (mixer_) s->pushVolumes();  // the game may write volume and mute directly
    }
    if (!mixer_) return;  // the headless runner: no space to place anything in
    Vec3 ear;
    Quat facing;
    listener(ear, facing);
    mixer_->setListener(ear, facing);
    for (AudioSource* s : sources_) {
        const Voice& v = s->mainVoice();
        if (!v.clip && s->oneShots().empty()) continue;
        const VoicePlacement p = placement(*s);  // one ray walk a playing source a frame
        if (v.clip) mixer_->place(v.id, p);
        for (const Voice& o : s->oneShots()) mixer_->place(o.id, p);
    }
    mixer_->update();
}

void Audio::onSceneUnloading() {}

// ---------------------------------------------------------------- AudioSource

NL_REGISTER(AudioSource, Component)

void AudioSource::bind(Binder<AudioSource>& b) {
    b.assetField("clip", &AudioSource::clip, "clip");
    b.field("volume", &AudioSource::volume).range(0, 1);
    b.field("loop", &AudioSource::loop);
    b.field("mute", &AudioSource::mute);
    b.field("playOnAwake", &AudioSource::playOnAwake);
    b.field("spatialBlend", &AudioSource::spatialBlend).range(0, 1);
    b.method("Play", &AudioSource::play);
    b.method("Stop", &AudioSource::stop);
    b.method("PlayOneShot", &AudioSource::playOneShotByName);
}

void AudioSource::Awake() {
    if (!registered_) {
        world().service<Audio>().add(this);
        registered_ = true;
    }
}

// Plays each time the component is enabled, not just the first. OnDisable has stopped the voices
// by then, so the clip starts from its beginning.
void AudioSource::OnEnable() {
    if (playOnAwake && !clip.empty()) play();
}

void AudioSource::OnDisable() { stop(); }

AudioSource::~AudioSource() {
    if (!registered_ || !hasWorld()) return;
    // Uses findService so that tearing down does not create the service. Voices are stopped before
    // the source is removed, because Audio holds a bare pointer to it and the mixer would
    // otherwise keep playing its voices.
    if (auto* a = world().findService<Audio>()) {
        stopVoice(main_);
        for (Voice& v : oneShots_) stopVoice(v);
        a->remove(this);
    }
}

float AudioSource::effectiveVolume(float volumeScale) const {
    if (mute) return 0;
    const Audio* a = hasWorld() ? world().findService<Audio>() : nullptr;
    if (a && a->paused()) return 0;
    // The clamp covers the source's own volume times the scale, before the master volume: 0.8 with
    // a scale of 1.5 gives 1.2, cut to 1.
    return std::clamp(volume * volumeScale, 0.0f, 1.0f) * (a ? a->volume() : 1.0f);
}

// A null clip marks a voice as empty, so stopping twice does nothing. The voice is reset but not
// taken out of oneShots_; callers do that after their loop, which keeps the iteration valid.
void AudioSource::stopVoice(Voice& v) {
    if (!v.clip) return;
    if (Mixer* m = world().service<Audio>().mixer()) m->stop(v.id);
    v = Voice{};
}

void AudioSource::play() {
    if (clip.empty()) return;
    if (!isActiveAndEnabled()) {
        world().log("audio: " + object().path() + ": cannot play a source that is switched off");
        return;
    }
    Audio& a = world().service<Audio>();
    const AudioClipInfo* c = a.clip(clip);
    if (!c) {
        world().log("audio: " + object().path() + ": unknown clip '" + clip + "'");
        return;
    }
    // Reached only once the new clip is known, so a failed play leaves the current sound running.
    // One-shots are not touched.
    stopVoice(main_);
    paused_ = false;
    // The loop flag is copied into the voice, so changing loop later takes effect at the next
    // play.
    main_ = Voice{a.newVoice(), c, 0, 1, loop};
    if (Mixer* m = a.mixer()) {
        m->start(main_.id, *c, effectiveVolume(), loop, 0);
        a.placeVoice(*this, main_.id);  // heard from its place from the first sample
    }
}

// Adds a voice beside the main one and any earlier one-shots, so the same clip can overlap itself.
// It never loops, and advance drops it when its length is reached.
void AudioSource::playOneShot(std::string_view clipName, float volumeScale) {
    if (!isActiveAndEnabled()) {
        world().log("audio: " + object().path() + ": cannot play a source that is switched off");
        return;
    }
    Audio& a = world().service<Audio>();
    const AudioClipInfo* c = a.clip(clipName);
    if (!c) {
        world().log("audio: " + object().path() + ": unknown clip '" + std::string(clipName) + "'");
        return;
    }
    oneShots_.push_back(Voice{a.newVoice(), c, 0, std::max(0.0f, volumeScale), false});
    if (Mixer* m = a.mixer()) {
        m->start(oneShots_.back().id, *c, effectiveVolume(volumeScale), false, 0);
        a.placeVoice(*this, oneShots_.back().id);
    }
}

void AudioSource::stop() {
    if (!hasWorld()) return;
    stopVoice(main_);
    for (Voice& v : oneShots_) stopVoice(v);
    oneShots_.clear();
    paused_ = false;
}

// Holds only the main voice: advance stops moving its position and the mixer is told volume 0,
// while one-shots play on. The voice keeps its id, so unPause only has to push the volumes again.
void AudioSource::pause() {
    if (main_.clip && !paused_) {
        paused_ = true;
        if (Mixer* m = world().service<Audio>().mixer()) m->setVolume(main_.id, 0);
    }
}

void AudioSource::unPause() {
    if (paused_) {
        paused_ = false;
        pushVolumes();
    }
}

// Stops the main voice even when the name is the same or unknown, and does not start the new clip;
// play does that. An unknown name leaves the source with no clip.
void AudioSource::setClip(std::string_view clipName) {
    stopVoice(main_);
    paused_ = false;
    if (clipName.empty() || world().service<Audio>().hasClip(clipName)) {
        clip = std::string(clipName);
    } else {
        world().log("audio: " + object().path() + ": unknown clip '" + std::string(clipName) + "'");
        clip.clear();
    }
}

void AudioSource::setVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    pushVolumes();
}

void AudioSource::setMute(bool m) {
    mute = m;
    pushVolumes();
}

void AudioSource::pushVolumes() {
    Mixer* m = world().service<Audio>().mixer();
    if (!m) return;
    if (main_.clip) m->setVolume(main_.id, paused_ ? 0 : effectiveVolume());
    for (const Voice& v : oneShots_) m->setVolume(v.id, effectiveVolume(v.volumeScale));
}

void AudioSource::advance(float dt) {
    if (main_.clip && !paused_) {
        main_.position += dt;
        if (main_.position >= main_.clip->length) {
            // A loop keeps the overshoot so that its timing does not drift: a 1.5 second clip at
            // 1.45 advanced by 0.1 goes to 0.05, not 0.
            if (main_.loop) main_.position = std::fmod(main_.position, main_.clip->length);
            else stopVoice(main_);
        }
    }
    for (Voice& v : oneShots_) {
        v.position += dt;
        if (v.position >= v.clip->length) stopVoice(v);
    }
    // Removes the voices the loop above emptied. Every entry left has a clip, which that loop and
    // setMixer dereference without a check.
    std::erase_if(oneShots_, [](const Voice& v) { return v.clip == nullptr; });
}

}  // namespace nl
