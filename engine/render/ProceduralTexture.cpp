/*
 * Computes tileable RGBA textures from hashed lattice noise, without image files or stored state,
 * so equal arguments give equal pixels. MakeProceduralTexture() picks a power-of-two side and
 * calls one pattern function per pixel; the patterns layer Fbm(), which sums octaves of Noise2().
 * Lattice coordinates wrap at the period, which makes opposite edges meet.
 */
#include "engine/render/ProceduralTexture.h"

#include <algorithm>
#include <cmath>

namespace nw {

namespace {
// Unsigned arithmetic makes overflow wrap in a defined way, so any coordinates and seed are
// accepted.
uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// A float holds 24 bits exactly, so masking to that width loses nothing; the result covers 0 to 1,
// both included.
float Unit(uint32_t h) { return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF); }
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

float Noise2(float x, float y, int periodX, int periodY, uint32_t seed) {
    // Periods below 1 would make the modulo below divide by zero or wrap wrongly.
    periodX = std::max(1, periodX);
    periodY = std::max(1, periodY);
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    auto at = [&](int cx, int cy) {
        // The remainder of a negative number is negative in C++, hence the added period: cell -1
        // with period 4 becomes 3.
        const int wx = ((cx % periodX) + periodX) % periodX, wy = ((cy % periodY) + periodY) % periodY;
        return Unit(Hash(wx, wy, seed));
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Fractal sum of noise repeating once over u, v in [0, 1): `periodX` by `periodY` cells at
// the first octave, twice as many at each next one.
float Fbm(float u, float v, int periodX, int periodY, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise2(u * static_cast<float>(periodX), v * static_cast<float>(periodY), periodX, periodY,
                            seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        amp *= 0.5f;
        // Periods double along with the frequency, so every octave still repeats exactly once over
        // the texture.
        periodX *= 2;
        periodY *= 2;
    }
    // Dividing by the summed weights keeps the result in 0..1 for any positive octave count; three
    // octaves sum to 0.875.
    return sum / norm;
}
float Fbm(float u, float v, int period, int octaves, uint32_t seed) { return Fbm(u, v, period, period, octaves, seed); }

struct Rgb {
    float r, g, b;
};

Rgb Tiles(float u, float v, int size) {
    const float tu = u * kTilesPerRepeat, tv = v * kTilesPerRepeat;
    const int ix = static_cast<int>(std::floor(tu)), iy = static_cast<int>(std::floor(tv));
    const float fx = tu - static_cast<float>(ix), fy = tv - static_cast<float>(iy);
    const float tilePixels = static_cast<float>(size) / kTilesPerRepeat;
    const float grout = 1.6f / tilePixels;  // about three pixels of grout per tile edge pair
    const float edge = std::min(std::min(fx, 1.0f - fx), std::min(fy, 1.0f - fy));
    // The mask wraps tile indices correctly only while kTilesPerRepeat is a power of two.
    const uint32_t h = Hash(ix & (kTilesPerRepeat - 1), iy & (kTilesPerRepeat - 1), 7);
    const float fine = Fbm(u, v, 32, 2, 11);
    if (edge < grout) {
        const float g = 0.32f + 0.1f * fine;
        return {g, g * 0.97f, g * 0.92f};
    }
    float shade = 0.86f + 0.12f * Unit(h);
    // Bevel: tiles darken a little towards their edges.
    shade *= 0.9f + 0.1f * Smooth(Mathf::Clamp01((edge - grout) / (grout * 3.0f)));
    shade *= 0.94f + 0.06f * fine;
    // One tile in five is dirty or chipped.
    if ((h >> 8) % 5 == 0) shade *= 0.72f + 0.18f * Fbm(u, v, 16, 3, h);
    return {shade, shade * 0.99f, shade * 0.95f};
}

Rgb Stains(float u, float v) {
    const float blot = Fbm(u, v, 4, 5, 21);
    // Noise up to 0.52 leaves no stain, and from 0.72 the stain is full.
    const float stain = Smooth(Mathf::Clamp01((blot - 0.52f) * 5.0f));
    // Runs: narrow vertical streaks below the stains.
    const float streak = Fbm(u, v, 32, 2, 2, 23);
    const float run = Smooth(Mathf::Clamp01((streak - 0.6f) * 6.0f)) * 0.5f;
    // The ring peaks where the noise is 0.55 and vanishes about 0.033 to either side, tracing the
    // stain's outline.
    const float ring = Smooth(Mathf::Clamp01(1.0f - std::fabs(blot - 0.55f) * 30.0f)) * 0.25f;  // dried edge
    const float k = Mathf::Clamp01(stain * 0.55f + run + ring);
    const float base = 0.92f + 0.08f * Fbm(u, v, 16, 2, 29);
    // Blue is reduced most and red least, so stains turn brownish instead of grey.
    return {base * (1.0f - 0.35f * k), base * (1.0f - 0.45f * k), base * (1.0f - 0.65f * k)};
}

Rgb Grime(float u, float v, int x, int y) {
    const float dirt = Fbm(u, v, 4, 5, 41);
    // Hashing pixel coordinates rather than u and v makes specks one pixel in size at any
    // resolution; about 4 in 100 pixels pass the threshold below.
    const float speckle = Unit(Hash(x, y, 43));
    float g = 0.55f + 0.45f * Smooth(Mathf::Clamp01(1.2f - dirt * 1.1f));
    g *= speckle > 0.96f ? 0.7f : 1.0f;
    return {g, g * 0.96f, g * 0.9f};
}
}  // namespace

float PeriodicNoise(float x, float y, int period, uint32_t seed) { return Noise2(x, y, period, period, seed); }

std::vector<uint8_t> MakeProceduralTexture(TextureKind kind, int size) {
    // The side is rounded up to a power of two between 8 and 4096: 300 becomes 512. Callers must
    // expect a side other than `size`.
    int s = 8;
    while (s < size && s < 4096) s *= 2;
    // Filling with 255 makes the None kind an opaque white texture.
    std::vector<uint8_t> out(static_cast<size_t>(s) * static_cast<size_t>(s) * 4, 255);
    if (kind == TextureKind::None) return out;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            // Sampling at pixel centres keeps u and v strictly between 0 and 1.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(s);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(s);
            Rgb c{1, 1, 1};
            if (kind == TextureKind::Tiles) c = Tiles(u, v, s);
            else if (kind == TextureKind::Stains) c = Stains(u, v);
            else c = Grime(u, v, x, y);
            uint8_t* p = &out[(static_cast<size_t>(y) * static_cast<size_t>(s) + static_cast<size_t>(x)) * 4];
            // Adding 0.5 rounds to nearest, as the cast truncates: 0.5 becomes 128. The clamp
            // keeps the value within a byte.
            p[0] = static_cast<uint8_t>(Mathf::Clamp01(c.r) * 255.0f + 0.5f);
            p[1] = static_cast<uint8_t>(Mathf::Clamp01(c.g) * 255.0f + 0.5f);
            p[2] = static_cast<uint8_t>(Mathf::Clamp01(c.b) * 255.0f + 0.5f);
            p[3] = 255;
        }
    return out;
}

}  // namespace nw
