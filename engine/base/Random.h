#pragma once
// The one seeded random generator the whole game draws from (`--seed`). Integer draws are
// [min, max), float draws [min, max]. The sequence is our own (xoshiro128**), so a seed gives
// the same draws on every machine and standard library.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"

namespace nw {

class RandomGenerator {
public:
    explicit RandomGenerator(uint32_t seed = 1) { Seed(seed); }
    void Seed(uint32_t seed);
    uint32_t NextU32();
    // [min, max); min when max <= min.
    int Range(int min, int max);
    // [min, max], both ends included; swapped bounds are allowed.
    float Range(float min, float max);
    float Value();  // [0, 1]

private:
    uint32_t s_[4] = {};
};

namespace Random {
RandomGenerator& Generator();
void InitState(uint32_t seed);
int Range(int min, int max);
float Range(float min, float max);
float value();
Vector3 insideUnitSphere();
Vector3 onUnitSphere();
Vector2 insideUnitCircle();
Quaternion rotation();
// One element drawn from a list, with the same draw as v[Range(0, size)]; none (and no draw)
// when the list is empty.
template <class T>
const T* Pick(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    return &v[static_cast<size_t>(Range(0, static_cast<int>(v.size())))];
}
}  // namespace Random

}  // namespace nw
