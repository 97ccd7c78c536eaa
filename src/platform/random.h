#pragma once
// The world's seeded generator. Same seed, same draws on every platform (the bounded draws do
// not use the standard library's distributions, whose output differs between libraries).
#include <cstdint>
#include <random>

namespace nl {

class Random {
public:
    explicit Random(uint64_t seed = 0) : engine_(seed) {}
    void reseed(uint64_t seed) { engine_.seed(seed); }
    /// Integer in [lo, hiExclusive); lo when the range is empty.
    int range(int lo, int hiExclusive);
    /// Float in [lo, hi].
    float range(float lo, float hi);
    /// Float in [0, 1].
    float value();
    uint32_t next() { return static_cast<uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

}  // namespace nl
