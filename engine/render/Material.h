#pragma once
// How a surface looks: a colour, a glow and one of the procedural patterns (tiles, stains,
// grime) that make walls and floors read as old and dirty without any image files. Patterns are
// projected in world space, `tiling` times per metre, so a scaled box never stretches them.
// Colours are written as the artist sees them (sRGB); the renderer lights in linear space.
#include <memory>
#include <string>

#include "engine/base/Math.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Assets.h"

namespace nw {

enum class TextureKind { None, Tiles, Stains, Grime };

struct Material {
    NW_RECORD;
    Color color = Color::white();          // alpha below 1 draws see-through, after solid things
    Color emissionColor = Color::black();  // light the surface gives off itself (lamp shades, signs)
    TextureKind texture = TextureKind::None;
    Vector2 tiling{1, 1};        // pattern repeats per metre, along the surface's two axes
    float textureStrength = 1;   // 0 leaves the colour plain, 1 applies the full pattern
    float smoothness = 0.2f;     // 0 matte, 1 a tight wet highlight
};

// A material kept in a file (content/render/NAME.material.json, the Material fields as a JSON
// object), for looks shared by many objects or swapped in by the game.
class MaterialAsset : public Asset {
public:
    Material material;
};

// Reads a material file; null and the error (naming the file and the field) when it is bad.
std::shared_ptr<MaterialAsset> LoadMaterialFile(const std::string& path, std::string& error);

}  // namespace nw
