/*
 * Turns clip descriptions into sample buffers and mixes the playing ones into the stream of an SDL
 * device. open settles the device rate, so it belongs before prepare and start, whose buffers are
 * made once per clip name at the current rate and then kept. Each voice points into that bank
 * instead of owning samples. The control calls change voices under the device lock, while SDL's
 * callback runs mix, which reads them, moves them forward and erases those that have ended.
 */
#include "app/desktop/synth_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nl::desktop {

namespace {

// Rises over attack, falls over decay to sustain, and is scaled down over the last release seconds
// of the clip. With attack 0.1, decay 0.2 and sustain 0.5, t = 0.2 gives 1 - 0.5 * 0.1 / 0.2 =
// 0.75.
float envelope(const ClipSynth& s, float t, float length) {
    // The floors on attack and release keep the divisions below away from zero.
    const float a = std::max(s.attack, 1e-4f), d = std::max(s.decay, 0.0f), r = std::max(s.release, 1e-4f);
    float e;
    if (t < a) e = t / a;
    else if (t < a + d) e = 1 - (1 - s.sustain) * (t - a) / std::max(d, 1e-4f);
    else e = s.sustain;
    const float untilEnd = length - t;
    if (untilEnd < r) e *= std::max(untilEnd, 0.0f) / r;
    return std::clamp(e, 0.0f, 1.0f);
}

}  // namespace

std::vector<float> synthesise(const AudioClipInfo& clip, int sampleRate) {
    const ClipSynth& s = clip.synth;
    // Bounds the buffer: at 48000 Hz, 120 seconds is 5760000 samples.
    const float length = std::clamp(clip.length, 0.01f, 120.0f);
    const size_t n = static_cast<size_t>(length * static_cast<float>(sampleRate));
    std::vector<float> out(n);
    // Seeding from the name makes a clip's noise repeat within one process.
    uint32_t seed = 0x9e3779b9u ^ static_cast<uint32_t>(std::hash<std::string>{}(clip.name));
    auto white = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed) / 2147483648.0f - 1.0f;
    };
    const float dt = 1.0f / static_cast<float>(sampleRate);
    double phase = 0;
    float low = 0, low2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * dt;
        float v = 0;
        if (s.kind == "noise") {
            // white noise through two one-pole low passes at `frequency`
            const float k = 1 - std::exp(-2 * math::kPi * std::max(s.frequency, 20.0f) * dt);
            // At 48000 Hz a frequency of 1000 gives k of about 0.12, so each sample closes 12% of
            // the gap.
            low += k * (white() - low);
            low2 += k * (low - low2);
            v = low2 * 2.5f;
        } else {
            float f = s.frequency;
            if (s.kind == "sweep") f = s.frequency + (s.frequencyEnd - s.frequency) * (t / length);
            // Summing the phase, instead of computing it from t, keeps the wave continuous while a
            // sweep moves f. A sweep from 200 to 400 is at 300 halfway through.
            phase += static_cast<double>(f) * dt;
            const float w = static_cast<float>(2 * M_PI * (phase - std::floor(phase)));
            v = std::sin(w) * 0.8f + std::sin(2 * w) * 0.15f + std::sin(3 * w) * 0.05f;
            if (s.kind == "pulse" && s.pulseRate > 0) {
                // each beat is a short swell: heartbeat, ringing
                const float beat = std::fmod(t * s.pulseRate, 1.0f);
                // With pulseRate 2 a beat lasts 0.5 s: it sounds for the first 0.175 s and is
                // silent for the rest.
                v *= beat < 0.35f ? std::sin(math::kPi * beat / 0.35f) : 0.0f;
            }
        }
        out[i] = v * envelope(s, t, length) * std::clamp(s.gain, 0.0f, 1.0f);
    }
    return out;
}

SynthMixer::~SynthMixer() {
    // Closing the device ends the callbacks before the members they read are destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
}

bool SynthMixer::open(std::string* error) {
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SynthMixer::callback;
    want.userdata = this;
    // Only the frequency may differ from the request; SDL converts the rest. A result of 0 means
    // failure, and the other methods then skip the lock.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    rate_ = have.freq;
    channels_ = have.channels;
    // The device opens paused, so rate_ and channels_ are in place before the first callback uses
    // them.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SynthMixer::prepare(const std::map<std::string, AudioClipInfo, std::less<>>& clips) {
    for (const auto& [name, info] : clips) samplesFor(info);
}

// Map nodes do not move, so the reference stays good as other clips are added.
const std::vector<float>& SynthMixer::samplesFor(const AudioClipInfo& clip) {
    auto it = bank_.find(clip.name);
    if (it == bank_.end()) it = bank_.emplace(clip.name, synthesise(clip, rate_)).first;
    return it->second;
}

void SynthMixer::start(uint64_t voice, const AudioClipInfo& clip, float volume, bool loop, float offset) {
    const std::vector<float>& s = samplesFor(clip);  // made outside the device lock
    if (device_) SDL_LockAudioDevice(device_);
    // An id already in use is replaced. volume also fills current, so a voice starts at its level
    // without a fade; an offset of 0.5 s at 48000 Hz starts at sample 24000.
    playing_[voice] = Playing{&s, std::max(0.0, static_cast<double>(offset) * rate_), volume, volume, loop};
    if (device_) SDL_UnlockAudioDevice(device_);
}

void SynthMixer::setVolume(uint64_t voice, float volume) {
    if (device_) SDL_LockAudioDevice(device_);
    if (auto it = playing_.find(voice); it != playing_.end()) it->second.volume = volume;
    if (device_) SDL_UnlockAudioDevice(device_);
}

void SynthMixer::stop(uint64_t voice) {
    if (device_) SDL_LockAudioDevice(device_);
    playing_.erase(voice);
    if (device_) SDL_UnlockAudioDevice(device_);
}

void SynthMixer::setPaused(bool paused) {
    if (device_) SDL_LockAudioDevice(device_);
    paused_ = paused;
    if (device_) SDL_UnlockAudioDevice(device_);
}

void SynthMixer::setMasterVolume(float volume) {
    if (device_) SDL_LockAudioDevice(device_);
    master_ = std::clamp(volume, 0.0f, 1.0f);
    if (device_) SDL_UnlockAudioDevice(device_);
}

void SynthMixer::setListener(const Vec3& position, const Quat& rotation) {
    // Needs no lock: place reads these two fields, the callback does not. A voice keeps its old
    // gains until place is called for it again.
    ear_ = position;
    facing_ = rotation;
}

void SynthMixer::place(uint64_t voice, const VoicePlacement& where) {
    float left = 1, right = 1, lowK = 1;
    if (where.spatial) {
        const Vec3 local = glm::inverse(facing_) * (where.position - ear_);
        const float d = glm::length(local);
        const float side = d > 1e-3f ? std::clamp(local.x / d, -1.0f, 1.0f) : 0.0f;
        const float g = distanceGain(d) * where.wallGain;
        // equal power across the two ears
        left = g * std::cos((side + 1) * math::kPi / 4) * std::sqrt(2.0f);
        // A source straight ahead has side 0, and each ear gets g * 0.707 * 1.414 = g. At side 1
        // the left gets 0 and the right 1.414 * g, which is capped at 1 below.
        right = g * std::sin((side + 1) * math::kPi / 4) * std::sqrt(2.0f);
        lowK = std::clamp(where.wallHighs, 0.02f, 1.0f);
    }
    if (device_) SDL_LockAudioDevice(device_);
    if (auto it = playing_.find(voice); it != playing_.end()) {
        it->second.left = std::min(left, 1.0f);
        it->second.right = std::min(right, 1.0f);
        it->second.lowK = lowK;
    }
    if (device_) SDL_UnlockAudioDevice(device_);
}

int SynthMixer::voices() const { return static_cast<int>(playing_.size()); }

void SynthMixer::callback(void* self, Uint8* stream, int len) {
    auto* m = static_cast<SynthMixer*>(self);
    m->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)) / m->channels_);
}

void SynthMixer::mix(float* out, int frames) {
    std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels_), 0.0f);
    if (paused_) return;  // the listener holds every voice where it is
    for (auto it = playing_.begin(); it != playing_.end();) {
        Playing& p = it->second;
        const std::vector<float>& s = *p.samples;
        // An empty clip ends even when looped, as there is no sample to read.
        bool ended = s.empty();
        for (int f = 0; f < frames && !ended; ++f) {
            size_t i = static_cast<size_t>(p.position);
            if (i >= s.size()) {
                if (!p.loop) {
                    ended = true;
                    break;
                }
                p.position = 0;
                i = 0;
            }
            // Closes 0.2% of the gap per sample, a time constant of about 500 samples or 10 ms at
            // 48000 Hz.
            p.current += (p.volume - p.current) * 0.002f;
            p.low += p.lowK * (s[i] - p.low);
            const float v = p.low * p.current * master_;
            if (channels_ >= 2) {
                out[f * channels_] += v * p.left;
                out[f * channels_ + 1] += v * p.right;
            } else {
                out[f * channels_] += v * 0.5f * (p.left + p.right);
            }
            p.position += 1;
        }
        it = ended ? playing_.erase(it) : std::next(it);
    }
    for (int k = 0; k < frames * channels_; ++k) out[k] = std::tanh(out[k]);  // soft limit
}

}  // namespace nl::desktop
