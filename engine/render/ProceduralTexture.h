#pragma once
// The surface patterns, made at start-up instead of shipped as pictures: square RGBA images that
// repeat seamlessly and are multiplied into a material's colour (white leaves it as is).
//  Tiles:  4 x 4 tiles per repeat, each a little different, in dark grout, some of them dirty.
//  Stains: pale ground with brown water stains and runs.
//  Grime:  blotchy dirt and fine speckle.
#include <cstdint>
#include <vector>

#include "engine/render/Material.h"

namespace nw {

inline constexpr int kTilesPerRepeat = 4;

// `size` pixels square (a power of two from 8 up; other sizes are rounded up). Rows top first.
// TextureKind::None gives plain white.
std::vector<uint8_t> MakeProceduralTexture(TextureKind kind, int size);

// Smooth noise in [0, 1] that repeats every `period` units in x and y (period >= 1).
float PeriodicNoise(float x, float y, int period, uint32_t seed);

}  // namespace nw
