#pragma once
// Models: glTF 2.0 files (.glb or .gltf, content/models/*.glb) read into plain CPU-side data
// for the renderer to upload and draw: meshes, the node hierarchy with local placements, PBR
// metallic-roughness materials, textures decoded to RGBA8, skins and animations.
//
// Space: glTF is right-handed; the engine is left-handed with +y up and +z forward. The loader
// mirrors x on everything it reads (positions, normals, tangents, node placements, inverse bind
// matrices, animation keys) and reverses triangle winding, so a figure that faces +z in the file
// faces +z here with its left hand at -x.
//
// Bad files never throw and never give null: a missing, truncated or malformed file, an
// accessor that reads past its buffer, a node cycle, a hierarchy deeper than the limits, or a
// skin with more joints than kMaxSkinJoints gives the placeholder model (one magenta box)
// with `errors` naming the file and what was wrong. A texture that is not a picture is
// replaced by a magenta checker and its error is added, the rest of the model kept.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Assets.h"

namespace nw {

class RigDefinition;

// The most bones one skinned mesh may use (the renderer's bone matrix array).
inline constexpr int kMaxSkinJoints = 64;

struct ModelLimits {
    size_t maxFileBytes = 64u << 20;
    int maxNodes = 4096;
    int maxDepth = 64;  // node hierarchy levels
    size_t maxVertices = 1u << 20;  // per primitive
    // Accessor elements read in all, so many primitives naming one large accessor cannot
    // multiply it past memory.
    size_t maxTotalElements = 16u << 20;
    int maxTextureSide = 4096;
    size_t maxTexturePixels = 32u << 20;  // decoded, all textures together
};

struct ModelTexture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, first row at the top
    bool placeholder = false;   // the file's picture could not be read
};

enum class ModelAlphaMode { Opaque, Mask, Blend };

struct ModelMaterial {
    std::string name;
    Color baseColor = Color::white();
    float metallic = 1.0f;
    float roughness = 1.0f;
    Vector3 emissive;
    ModelAlphaMode alphaMode = ModelAlphaMode::Opaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
    // Texture indices into Model::textures, -1 for none.
    int albedoTexture = -1;
    int normalTexture = -1;
    float normalScale = 1.0f;
    int metallicRoughnessTexture = -1;  // green = roughness, blue = metallic
    int occlusionTexture = -1;          // red = ambient occlusion
    float occlusionStrength = 1.0f;
    int emissiveTexture = -1;
};

// One draw: a triangle list with one material. Attribute arrays are empty or vertex-count long.
struct ModelPrimitive {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<Vector4> tangents;  // w = handedness of the bitangent
    std::vector<std::array<uint16_t, 4>> joints;  // indices into the skin's joints
    std::vector<Vector4> weights;   // sum to 1 where present
    std::vector<uint32_t> indices;  // triangles; always present (0..n-1 when the file had none)
    int material = -1;              // into Model::materials, -1 for the default grey
    Vector3 boundsMin;
    Vector3 boundsMax;

    size_t triangleCount() const { return indices.size() / 3; }
    bool skinned() const { return !joints.empty() && !weights.empty(); }
};

struct ModelMesh {
    std::string name;
    std::vector<ModelPrimitive> primitives;
};

struct ModelNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
    int mesh = -1;  // into Model::meshes
    int skin = -1;  // into Model::skins

    Matrix4x4 localMatrix() const { return Matrix4x4::TRS(position, rotation, scale); }
};

struct ModelSkin {
    std::string name;
    std::vector<int> joints;             // node indices
    std::vector<std::string> jointNames; // the joint nodes' names, same order
    std::vector<Matrix4x4> inverseBind;  // same order; identity when the file gave none
    int skeleton = -1;                   // common root node, -1 when not given
};

struct ModelAnimationChannel {
    enum class Path { Translation, Rotation, Scale };
    enum class Interpolation { Linear, Step, CubicSpline };
    int node = -1;
    Path path = Path::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;
    std::vector<Vector4> values;  // xyz for translation and scale, xyzw for rotation
};

struct ModelAnimation {
    std::string name;
    float length = 0.0f;
    std::vector<ModelAnimationChannel> channels;
};

class Model : public Asset {
public:
    std::string file;  // as named when loaded
    std::vector<ModelNode> nodes;
    std::vector<int> roots;  // top-level nodes of the default scene
    std::vector<ModelMesh> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<ModelTexture> textures;
    std::vector<ModelSkin> skins;
    std::vector<ModelAnimation> animations;
    std::vector<std::string> errors;  // each names the file; empty for a clean load
    bool placeholder = false;          // the whole file was replaced by the magenta box

    bool ok() const { return errors.empty(); }
    int FindNode(std::string_view name) const;
    // "Cabinet/Drawer0": names from the top-level node down; FindNodePath is its inverse
    // (-1 when no node has that path). Scenes name a model's moving parts this way.
    std::string NodePath(int node) const;
    int FindNodePath(std::string_view path) const;
    int FindAnimation(std::string_view name) const;
    size_t TriangleCount() const;
    // Node placement relative to the model's root (parents' matrices applied).
    Matrix4x4 NodeMatrix(int node) const;
    // Largest texture side, 0 without textures.
    int LargestTextureSide() const;
    // All errors in one line, for logs.
    std::string ErrorText() const;

    // Reads a file by content path ("content/models/zombie_gown.glb") or absolute path.
    static std::shared_ptr<Model> Load(const std::string& path, const ModelLimits& limits = {});
    // Reads .glb bytes (binary) or .gltf text (embedded buffers only); `name` is used in errors.
    static std::shared_ptr<Model> LoadFromMemory(const std::vector<uint8_t>& bytes, const std::string& name,
                                                 const ModelLimits& limits = {});
    // The visible stand-in: one magenta unit box on a node named "Placeholder", `why` as error.
    static std::shared_ptr<Model> Placeholder(const std::string& name, const std::string& why);
};

// Checks that every joint of `skin` names a bone of `rig` and that the skin fits the bone
// limit. On success `inverseBind` holds, per skin joint, the inverse of that bone's rest
// placement in the rig root's space (the rig's rest pose, not the file's, so the meshes follow
// the engine's animator: a joint's skin matrix is its bone's current placement in root space
// times inverseBind), and `boneIndex` the joint's bone index in the rig. On failure returns
// false with `error` naming the model's file and the names that do not match.
bool BindSkinToRig(const Model& model, int skin, const RigDefinition& rig, std::vector<Matrix4x4>& inverseBind,
                   std::vector<int>& boneIndex, std::string& error);

}  // namespace nw
