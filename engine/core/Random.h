#pragma once
// The one seedable random source of a run (--seed): every draw in the game goes through it so a
// recorded run replays the same.
#include <cstdint>
#include <random>

namespace dr {

class Random {
public:
    explicit Random(uint64_t seed = 1) : m_engine(seed) {}
    void Seed(uint64_t seed) { m_engine.seed(seed); }
    // Integer from a up to, not including, b. Returns a when b <= a.
    int Range(int a, int b);
    // Float from a to b, both ends included.
    float Range(float a, float b);
    // Float in [0, 1].
    float Value() { return Range(0.f, 1.f); }

private:
    std::mt19937_64 m_engine;
};

} // namespace dr
