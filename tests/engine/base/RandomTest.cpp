#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/base/Random.h"
#include "tests/engine/base/MathTestSupport.h"

namespace nw {
namespace {

TEST(RandomDraws, SameSeedSameSequence) {
    RandomGenerator a(1234), b(1234), c(1235);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t x = a.NextU32();
        ASSERT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
    a.Seed(99);
    b.Seed(99);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000));
        ASSERT_EQ(a.Range(-1.0f, 1.0f), b.Range(-1.0f, 1.0f));
    }
    // Seed zero must not leave the generator stuck.
    RandomGenerator z(0);
    const uint32_t first = z.NextU32();
    bool moved = false;
    for (int i = 0; i < 10; ++i) moved |= z.NextU32() != first;
    EXPECT_TRUE(moved);
}

TEST(RandomDraws, FixedSeedSequenceDoesNotDrift) {
    // xoshiro128** seeded through SplitMix64; these values were checked against a separate
    // implementation of both. Saved runs and replays depend on them: change only on purpose.
    RandomGenerator rng(42);
    for (const uint32_t want : {360185622u, 1627704702u, 880513817u, 1441732288u}) EXPECT_EQ(rng.NextU32(), want);
    RandomGenerator ints(42);
    for (const int want : {8, 37, 20, 33, 84, 93, 90, 93}) EXPECT_EQ(ints.Range(0, 100), want);
}

TEST(RandomDraws, IntRangeExcludesMax) {
    struct Case {
        int min, max;
    };
    const Case cases[] = {{0, 1}, {0, 2}, {0, 3}, {-3, 0}, {5, 8}, {-1000, 1000}, {INT_MIN, INT_MAX}};
    RandomGenerator rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        const long long span = static_cast<long long>(c.max) - c.min;
        std::vector<int> seen(span <= 3 ? static_cast<size_t>(span) : 0, 0);
        for (int i = 0; i < 3000; ++i) {
            const int v = rng.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            if (!seen.empty()) ++seen[static_cast<size_t>(v - c.min)];
        }
        for (int n : seen) EXPECT_GT(n, 0);  // every value in a small span turns up
    }
    EXPECT_EQ(rng.Range(4, 4), 4);
    EXPECT_EQ(rng.Range(7, 2), 7);  // empty range gives min
}

TEST(RandomDraws, FloatRangeIncludesBothEnds) {
    RandomGenerator rng(11);
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = rng.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    // Any bounds, including ones whose difference does not round exactly, stay inside.
    const float bounds[][2] = {{0.1f, 0.7f}, {-3.3f, 8.9f}, {1e6f, 1e6f + 0.5f}, {-0.3f, -0.1f}, {2, 2}};
    for (const auto& b : bounds) {
        for (int i = 0; i < 5000; ++i) {
            const float v = rng.Range(b[0], b[1]);
            ASSERT_GE(v, b[0]) << b[0] << ".." << b[1];
            ASSERT_LE(v, b[1]) << b[0] << ".." << b[1];
        }
    }
    for (int i = 0; i < 1000; ++i) {
        const float v = rng.Range(5.0f, 1.0f);  // swapped bounds
        ASSERT_GE(v, 1.0f);
        ASSERT_LE(v, 5.0f);
    }
}

TEST(RandomDraws, FloatRangeHitsItsEndsExactly) {
    // Seeds whose first draw is the lowest and the highest possible value.
    constexpr uint32_t kLowestFirst = 4481485, kHighestFirst = 5522636;
    EXPECT_EQ(RandomGenerator(kLowestFirst).Value(), 0.0f);
    EXPECT_EQ(RandomGenerator(kHighestFirst).Value(), 1.0f);
    // With these bounds min + (max - min) rounds past max; the top draw must still be max.
    const float bounds[][2] = {{-1.0f, 0.1f}, {-0.3f, -0.1f}, {-10.0f, 0.1f}, {0.1f, 0.7f}};
    for (const auto& b : bounds) {
        EXPECT_EQ(RandomGenerator(kLowestFirst).Range(b[0], b[1]), b[0]) << b[0] << ".." << b[1];
        EXPECT_EQ(RandomGenerator(kHighestFirst).Range(b[0], b[1]), b[1]) << b[0] << ".." << b[1];
        EXPECT_EQ(RandomGenerator(kHighestFirst).Range(b[1], b[0]), b[0]) << "swapped " << b[0] << ".." << b[1];
    }
}

TEST(RandomDraws, RoughlyUniform) {
    RandomGenerator rng(2024);
    constexpr int kBuckets = 10, kDraws = 100000;
    int ints[kBuckets] = {}, floats[kBuckets] = {};
    for (int i = 0; i < kDraws; ++i) {
        ++ints[rng.Range(0, kBuckets)];
        ++floats[Mathf::Min(kBuckets - 1, static_cast<int>(rng.Range(0.0f, 1.0f) * kBuckets))];
    }
    // Expected 10000 a bucket, standard deviation about 95: 5% is far outside chance.
    for (int b = 0; b < kBuckets; ++b) {
        EXPECT_NEAR(ints[b], kDraws / kBuckets, kDraws / kBuckets / 20) << "int bucket " << b;
        EXPECT_NEAR(floats[b], kDraws / kBuckets, kDraws / kBuckets / 20) << "float bucket " << b;
    }
}

TEST(RandomDraws, ShapesAndRotations) {
    Random::InitState(77);
    Vector3 meanAxis{};
    for (int i = 0; i < 2000; ++i) {
        EXPECT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
        EXPECT_LE(Random::insideUnitSphere().magnitude(), 1.0f + 1e-5f);
        EXPECT_LE(Random::insideUnitCircle().magnitude(), 1.0f + 1e-5f);
        const Quaternion q = Random::rotation();
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-5f);
        meanAxis += q * Vector3::forward();
    }
    // Rotations spread forward over the whole sphere, not towards any side.
    EXPECT_LT((meanAxis / 2000.0f).magnitude(), 0.08f);
    // The global generator is the seeded one.
    Random::InitState(5);
    const int a = Random::Range(0, 1000000);
    Random::InitState(5);
    EXPECT_EQ(Random::Range(0, 1000000), a);
}

}  // namespace
}  // namespace nw
