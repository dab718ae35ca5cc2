/*
 * Makes materials loadable from content: it registers the pattern names and material fields, then
 * a loader that fills a MaterialAsset from a JSON file. The loader looks up each key among the
 * registered fields, so a field has to be registered before a file can set it.
 */
#include "engine/render/Material.h"

#include "engine/io/Json.h"
#include "engine/io/Paths.h"
#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_ENUM(TextureKind, {{"None", TextureKind::None},
                               {"Tiles", TextureKind::Tiles},
                               {"Stains", TextureKind::Stains},
                               {"Grime", TextureKind::Grime}});

NW_REGISTER_RECORD(Material) {
    t.Field("color", &Material::color);
    t.Field("emissionColor", &Material::emissionColor);
    t.Field("texture", &Material::texture);
    t.Field("tiling", &Material::tiling);
    t.Field("textureStrength", &Material::textureStrength);
    t.Field("smoothness", &Material::smoothness);
}

std::shared_ptr<MaterialAsset> LoadMaterialFile(const std::string& path, std::string& error) {
    auto parsed = ParseJsonFile(ContentPath(path));
    if (!parsed) {
        error = parsed.Error();
        return nullptr;
    }
    const Json& j = parsed.Value();
    // Starts from the defaults in Material, so a file needs to list just the fields it changes.
    auto asset = std::make_shared<MaterialAsset>();
    try {
        LoadContext ctx;
        ctx.file = path;
        if (!j.is_object()) ctx.Fail("", "a material file holds one JSON object of material fields");
        const TypeInfo& type = TypeOf<Material>();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* f = type.FindField(it.key());
            // Relies on Fail throwing, since f is dereferenced next. The list of known names is
            // written by hand and must follow the registration above.
            if (!f) ctx.Fail(it.key(), "unknown material field (known: color, emissionColor, texture, tiling, textureStrength, smoothness)");
            f->load(&asset->material, it.value(), ctx, it.key());
        }
    } catch (const LoadError& e) {
        // A bad field drops the whole asset, so callers do not get a half-filled material.
        error = e.what();
        return nullptr;
    }
    return asset;
}

[[maybe_unused]] static const bool nw_material_loader = RegisterAssetLoader<MaterialAsset>("Material", LoadMaterialFile);

}  // namespace nw
