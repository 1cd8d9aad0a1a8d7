#include "engine/core/Random.h"

#include <algorithm>

namespace dr {

int Random::Range(int a, int b) {
    if (b <= a) return a;
    std::uniform_int_distribution<int> d(a, b - 1);
    return d(m_engine);
}

float Random::Range(float a, float b) {
    if (b < a) std::swap(a, b);
    // 24 bits of a draw mapped onto [0, 1] inclusive at both ends.
    uint64_t bits = m_engine() >> 40;
    float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    return std::min(b, a + (b - a) * t);
}

} // namespace dr
