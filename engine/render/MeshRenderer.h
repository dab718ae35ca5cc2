#pragma once
// Draws a mesh made in code at its object's transform: one primitive (`mesh`), or, when `parts`
// is not empty, those primitives merged into one mesh in the object's space (walls, shelves,
// beds as a single draw). Code may hand over its own mesh with SetCustomMesh.
#include <memory>
#include <vector>

#include "engine/physics/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace nw {

class MeshRenderer : public Component {
public:
    PrimitiveType mesh = PrimitiveType::Box;
    std::vector<MeshPart> parts;
    Material material;
    bool castShadows = true;
    bool receiveShadows = true;
    int segments = 24;  // steps around round shapes

    // ---- the look, as the game changes it (highlighting, blood, lights going out)
    void SetMaterial(const Material& m) { material = m; }
    void SetMaterialColor(Color c) { material.color = c; }
    void SetEmissionColor(Color c) { material.emissionColor = c; }

    // ---- geometry
    // Replaces the primitive and parts until cleared with null.
    void SetCustomMesh(std::shared_ptr<const MeshData> mesh);
    // The mesh to draw, rebuilt when `mesh`, `parts` or `segments` changed; shared by every
    // renderer with the same shape.
    const std::shared_ptr<const MeshData>& meshData() const;
    // Identifies the geometry: equal for renderers that draw the same mesh.
    uint64_t meshKey() const;
    // The mesh's box placed in the world (the box around the transformed local box).
    Bounds worldBounds() const;

private:
    uint64_t ShapeKey() const;
    std::shared_ptr<const MeshData> custom_;
    mutable std::shared_ptr<const MeshData> built_;
    mutable uint64_t builtKey_ = 0;
};

// Every renderer asking for the same shape shares one mesh; kept while anything uses it.
std::shared_ptr<const MeshData> SharedPrimitiveMesh(uint64_t key, PrimitiveType type, const std::vector<MeshPart>& parts,
                                                    int segments);

}  // namespace nw
