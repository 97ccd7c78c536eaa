/*
 * Plays the game's voices through OpenAL, with one source for each voice id. open must succeed
 * before anything sounds: start returns at once without a context, so sources_ stays empty and
 * calls that look up a voice find nothing. bufferFor synthesises a clip on first use and caches it
 * by name, start attaches that buffer to a fresh source, and place then moves and muffles it. A
 * voice ends through stop, through update once a one-shot has run out, or through close, and each
 * of these frees its filter too.
 */
#include "app/desktop/al_mixer.h"

#include "app/desktop/synth_mixer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nl::desktop {

namespace {

// EFX entry points, looked up once a device has the extension.
LPALGENFILTERS genFilters = nullptr;
LPALDELETEFILTERS deleteFilters = nullptr;
LPALFILTERI filteri = nullptr;
LPALFILTERF filterf = nullptr;

// The header keeps both handles as void pointers, so it needs no OpenAL includes; these two casts
// restore the types.
ALCdevice* dev(void* d) { return static_cast<ALCdevice*>(d); }
ALCcontext* ctx(void* c) { return static_cast<ALCcontext*>(c); }

// The game's axes are left-handed (z ahead); OpenAL's are right-handed (-z ahead).
void toAl(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // Only z changes sign: (1, 2, 3) becomes (1, 2, -3). Positions and directions must both pass
    // through here, or left and right would no longer match the view.
    out[2] = -v.z;
}

}  // namespace

AlMixer::~AlMixer() { close(); }

bool AlMixer::open(std::string* error) {
    ALCdevice* d = alcOpenDevice(nullptr);
    if (!d) {
        if (error) *error = "no OpenAL device";
        return false;
    }
    ALCcontext* c = alcCreateContext(d, nullptr);  // OpenAL Soft turns HRTF on for headphones
    // A failure here undoes what was made so far, context before device, and leaves the members
    // untouched, so the mixer still counts as closed.
    if (!c || !alcMakeContextCurrent(c)) {
        if (c) alcDestroyContext(c);
        alcCloseDevice(d);
        if (error) *error = "no OpenAL context";
        return false;
    }
    device_ = d;
    context_ = c;
    ALCint freq = 0;
    alcGetIntegerv(d, ALC_FREQUENCY, 1, &freq);
    // The device's own rate is used for synthesis and buffers alike; if it reports none, the
    // default of 48000 stays.
    if (freq > 0) rate_ = freq;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);  // the roll-off of `distanceGain`
    if (alcIsExtensionPresent(d, "ALC_EXT_EFX")) {
        genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        // All four entry points are needed. If one is missing, every source keeps filter 0 and
        // place uses its gain cap instead.
        efx_ = genFilters && deleteFilters && filteri && filterf;
    }
    return true;
}

void AlMixer::close() {
    if (!context_) return;
    // Sources go before buffers, because OpenAL refuses to delete a buffer that a source still
    // uses. Both need the context to be current, so it is released only afterwards.
    for (auto& [voice, s] : sources_) {
        alSourceStop(s.id);
        alDeleteSources(1, &s.id);
        if (s.filter) deleteFilters(1, &s.filter);
    }
    sources_.clear();
    for (auto& [name, b] : buffers_) alDeleteBuffers(1, &b);
    buffers_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx(context_));
    alcCloseDevice(dev(device_));
    // The null context makes a second close, such as the destructor's, do nothing.
    context_ = device_ = nullptr;
}

std::string AlMixer::output() const {
    if (!device_) return "none";
    ALCint hrtf = 0;
    if (alcIsExtensionPresent(dev(device_), "ALC_SOFT_HRTF")) alcGetIntegerv(dev(device_), ALC_HRTF_SOFT, 1, &hrtf);
    return hrtf ? "HRTF" : "stereo";
}

void AlMixer::prepare(const std::map<std::string, AudioClipInfo, std::less<>>& clips) {
    for (const auto& [name, info] : clips) bufferFor(info);
}

unsigned AlMixer::bufferFor(const AudioClipInfo& clip) {
    // The name alone is the key, so clips with the same name share the first one's sound.
    if (auto it = buffers_.find(clip.name); it != buffers_.end()) return it->second;
    const std::vector<float> f = synthesise(clip, rate_);
    std::vector<int16_t> pcm(f.size());
    // Clamping comes before scaling so that loud samples cannot overflow 16 bits: 1.5 becomes
    // 32767, and 0.5 becomes 16383.
    for (size_t i = 0; i < f.size(); ++i) pcm[i] = static_cast<int16_t>(std::clamp(f[i], -1.0f, 1.0f) * 32767.0f);
    ALuint b = 0;
    alGenBuffers(1, &b);
    // The buffer is mono because OpenAL places only mono sounds in space.
    alBufferData(b, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), rate_);
    buffers_.emplace(clip.name, b);
    return b;
}

void AlMixer::start(uint64_t voice, const AudioClipInfo& clip, float volume, bool loop, float offset) {
    if (!context_) return;
    // Frees a source already held under this id, which the assignment at the end would otherwise
    // overwrite and leak.
    stop(voice);
    Source s;
    s.loop = loop;
    alGenSources(1, &s.id);
    alSourcei(s.id, AL_BUFFER, static_cast<ALint>(bufferFor(clip)));
    alSourcei(s.id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(s.id, AL_GAIN, volume);
    alSourcef(s.id, AL_REFERENCE_DISTANCE, kReferenceDistance);
    alSourcef(s.id, AL_ROLLOFF_FACTOR, kRolloff);
    alSourcef(s.id, AL_MAX_DISTANCE, kMaxDistance);
    // in the head until placed
    alSourcei(s.id, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s.id, AL_POSITION, 0, 0, 0);
    if (efx_) {
        genFilters(1, &s.filter);
        filteri(s.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        filterf(s.filter, AL_LOWPASS_GAIN, 1);
        filterf(s.filter, AL_LOWPASS_GAINHF, 1);
        alSourcei(s.id, AL_DIRECT_FILTER, static_cast<ALint>(s.filter));
    }
    // A loop's offset wraps into the clip: 7.5 s into a 3 s loop starts at 1.5 s.
    if (offset > 0) alSourcef(s.id, AL_SEC_OFFSET, loop ? std::fmod(offset, clip.length) : offset);
    // While paused the source is kept unplayed, and setPaused(false) starts it later.
    if (!paused_) alSourcePlay(s.id);
    sources_[voice] = s;
}

void AlMixer::setVolume(uint64_t voice, float volume) {
    if (auto it = sources_.find(voice); it != sources_.end()) alSourcef(it->second.id, AL_GAIN, volume);
}

void AlMixer::stop(uint64_t voice) {
    auto it = sources_.find(voice);
    if (it == sources_.end()) return;
    alSourceStop(it->second.id);
    alDeleteSources(1, &it->second.id);
    if (it->second.filter) deleteFilters(1, &it->second.filter);
    sources_.erase(it);
}

void AlMixer::setPaused(bool paused) {
    // A repeated call must stop here, since alSourcePlay on a source that is already playing
    // starts it again from the beginning.
    if (paused == paused_) return;
    paused_ = paused;
    for (auto& [voice, s] : sources_) {
        if (paused) alSourcePause(s.id);
        else alSourcePlay(s.id);
    }
}

void AlMixer::setMasterVolume(float volume) {
    if (context_) alListenerf(AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
}

void AlMixer::setListener(const Vec3& position, const Quat& rotation) {
    if (!context_) return;
    float p[3], f[3], u[3];
    toAl(position, p);
    toAl(rotation * math::forward(), f);
    toAl(rotation * math::up(), u);
    // OpenAL expects the forward vector first and the up vector second.
    const float orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_ORIENTATION, orientation);
}

void AlMixer::place(uint64_t voice, const VoicePlacement& where) {
    auto it = sources_.find(voice);
    // An unknown id is ignored, as update may already have removed a finished voice.
    if (it == sources_.end()) return;
    const Source& s = it->second;
    if (!where.spatial) {
        alSourcei(s.id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s.id, AL_POSITION, 0, 0, 0);
    } else {
        float p[3];
        toAl(where.position, p);
        alSourcei(s.id, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(s.id, AL_POSITION, p);
    }
    if (s.filter) {
        // muffled through walls: the gain and, far more, the highs
        filterf(s.filter, AL_LOWPASS_GAIN, where.wallGain);
        filterf(s.filter, AL_LOWPASS_GAINHF, where.wallHighs);
        // OpenAL copies a filter's settings when it is attached, so the new values take effect
        // only by attaching it again.
        alSourcei(s.id, AL_DIRECT_FILTER, static_cast<ALint>(s.filter));
    } else {
        // without EFX the walls still make it quieter: the source's gain is capped
        alSourcef(s.id, AL_MAX_GAIN, where.wallGain);
    }
}

void AlMixer::update() {
    // Ended one-shots give their sources back; the world stops them by itself a frame later.
    for (auto it = sources_.begin(); it != sources_.end();) {
        ALint state = AL_PLAYING;
        alGetSourcei(it->second.id, AL_SOURCE_STATE, &state);
        // Paused and not yet started sources report other states, so they survive a pause. Loops
        // are left for stop or close to free.
        if (state == AL_STOPPED && !it->second.loop) {
            alDeleteSources(1, &it->second.id);
            if (it->second.filter) deleteFilters(1, &it->second.filter);
            // erase returns the next element, so the loop must not advance again in this branch.
            it = sources_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace nl::desktop
