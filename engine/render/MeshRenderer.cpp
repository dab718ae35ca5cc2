/*
 * Turns a renderer's shape fields into a mesh and a 64-bit key, building geometry only when that
 * key changes. meshData() hashes the fields, compares the result with the cached key and, on a
 * difference, asks the cache behind SharedPrimitiveMesh. A custom mesh bypasses that path and is
 * keyed by its digest. meshKey() and worldBounds() call meshData() first, so they follow the
 * current fields too.
 */
#include "engine/render/MeshRenderer.h"

#include <cstring>
#include <unordered_map>

#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"

namespace nw {

namespace {
// Folds bytes into a running hash; passing the previous result as `h` chains several blocks into
// one key.
uint64_t Mix(uint64_t h, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}
}  // namespace

std::shared_ptr<const MeshData> SharedPrimitiveMesh(uint64_t key, PrimitiveType type, const std::vector<MeshPart>& parts,
                                                    int segments) {
    // Weak entries keep no mesh alive: the last renderer to let go frees it, and a later request
    // for that key overwrites the expired entry.
    static std::unordered_map<uint64_t, std::weak_ptr<const MeshData>> cache;
    if (auto it = cache.find(key); it != cache.end())
        if (auto alive = it->second.lock()) return alive;
    auto made = std::make_shared<const MeshData>(parts.empty() ? BuildPrimitive(type, segments) : BuildMergedMesh(parts, segments));
    if (cache.size() > 256)  // forget meshes nobody uses any more
        for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
    cache[key] = made;
    return made;
}

uint64_t MeshRenderer::ShapeKey() const {
    uint64_t h = 1469598103934665603ull;
    // Values are copied into plain arrays so that no padding bytes of a struct reach the hash.
    const int header[3] = {static_cast<int>(mesh), segments, static_cast<int>(parts.size())};
    h = Mix(h, header, sizeof header);
    for (const MeshPart& p : parts) {
        const float v[11] = {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y, p.rotation.z,
                             p.rotation.w, p.scale.x,    p.scale.y,    p.scale.z,    static_cast<float>(p.shape)};
        h = Mix(h, v, sizeof v);
    }
    return h | 1;  // never 0, which means "nothing built yet"
}

void MeshRenderer::SetCustomMesh(std::shared_ptr<const MeshData> m) {
    custom_ = std::move(m);
    // A zero key makes the next meshData() resolve the mesh again, whether a custom mesh was set
    // or cleared.
    built_.reset();
    builtKey_ = 0;
}

const std::shared_ptr<const MeshData>& MeshRenderer::meshData() const {
    if (custom_) {
        if (builtKey_ == 0) {
            built_ = custom_;
            // Clearing bit 0 and setting bit 1 keeps the key even and non-zero: digest 5 becomes
            // 6, while ShapeKey's results are odd.
            builtKey_ = (custom_->Digest() & ~1ull) | 2;  // apart from primitive keys' low bit
        }
        return built_;
    }
    const uint64_t key = ShapeKey();
    if (key != builtKey_ || !built_) {
        built_ = SharedPrimitiveMesh(key, mesh, parts, segments);
        builtKey_ = key;
    }
    return built_;
}

uint64_t MeshRenderer::meshKey() const {
    meshData();
    return builtKey_;
}

Bounds MeshRenderer::worldBounds() const {
    const Bounds local = meshData()->bounds();
    const Matrix4x4 m = transform()->localToWorldMatrix();
    const Vector3 lo = local.min(), hi = local.max();
    // Starts at corner 0 and adds corners 1 to 7; the bits of `i` pick hi or lo per axis, so 5
    // means hi.x, lo.y, hi.z. Under rotation any corner can be the outermost.
    Bounds out(m.MultiplyPoint3x4(lo), Vector3::zero());
    for (int i = 1; i < 8; ++i)
        out.Encapsulate(m.MultiplyPoint3x4(Vector3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z)));
    return out;
}

NW_REGISTER_COMPONENT(MeshRenderer, Component) {
    t.Field("mesh", &MeshRenderer::mesh);
    t.Field("parts", &MeshRenderer::parts);
    t.Field("material", &MeshRenderer::material);
    t.Field("castShadows", &MeshRenderer::castShadows);
    t.Field("receiveShadows", &MeshRenderer::receiveShadows);
    t.Field("segments", &MeshRenderer::segments);
    t.Method("SetMaterial", &MeshRenderer::SetMaterial);
    t.Method("SetMaterialColor", &MeshRenderer::SetMaterialColor);
    t.Method("SetEmissionColor", &MeshRenderer::SetEmissionColor);
}

}  // namespace nw
