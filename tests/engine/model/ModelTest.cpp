// The glTF reader on small files written here with tinygltf: what it reads, the space it
// converts to, and every kind of bad file ending as the placeholder with a useful error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/anim/Rig.h"
#include "engine/base/Log.h"
#include "engine/model/Model.h"

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include "stb_image_write.h"

namespace {

using nw::Model;

// The process id in the name keeps test runs going on at the same time out of each other's files.
// The path is worked out once and kept, while the directory is created again on each call, which
// does nothing when it is already there.
std::filesystem::path Scratch() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("nw_model_tests_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Adds the values to buffer 0 with a view and an accessor of their own and returns the accessor's
// index, so the model must already have a buffer. One call adds exactly one view and one accessor.
// Figure and the bad-file cases lean on that, since they refer to accessors and views by number.
template <class T>
int Append(tinygltf::Model& g, const std::vector<T>& values, int type, int componentType, int target = 0,
           bool normalized = false) {
    // The padding has to come before byteOffset is taken, because glTF wants an accessor to start
    // at a multiple of its component size. The vertex arrays in Figure all have lengths divisible
    // by four. The PNG can have any length, so it is the floats written after it that need this.
    auto& buf = g.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buf.size();
    view.byteLength = values.size() * sizeof(T);
    view.target = target;
    const auto* p = reinterpret_cast<const unsigned char*>(values.data());
    buf.insert(buf.end(), p, p + view.byteLength);
    g.bufferViews.push_back(view);
    tinygltf::Accessor acc;
    acc.bufferView = static_cast<int>(g.bufferViews.size() - 1);
    acc.componentType = componentType;
    acc.type = type;
    acc.normalized = normalized;
    // Counts elements, not scalars: 12 floats as VEC3 give 4, and 32 floats as MAT4 give 2.
    acc.count = values.size() / static_cast<size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type)));
    // glTF requires minimum and maximum values for positions. They are a fixed wide range here,
    // not measured from the data, so a reader that copied them into its bounds would report -10
    // where the first test expects -0.5.
    if (type == TINYGLTF_TYPE_VEC3 && componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        acc.minValues = {-10, -10, -10};
        acc.maxValues = {10, 10, 10};
    }
    g.accessors.push_back(acc);
    return static_cast<int>(g.accessors.size() - 1);
}

// Makes a picture of a single opaque colour and returns it as encoded PNG bytes, without touching
// the disk.
std::vector<unsigned char> Png(int w, int h, unsigned char r, unsigned char gr, unsigned char b) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = gr, px[i + 2] = b, px[i + 3] = 255;
    std::vector<unsigned char> out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            // The callback is a plain function pointer and cannot capture, so the output vector
            // comes in through ctx. Adding at the end keeps earlier bytes if the encoder hands its
            // output over in pieces.
            auto* o = static_cast<std::vector<unsigned char>*>(ctx);
            o->insert(o->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &out, w, h, 4, px.data(), w * 4);
    return out;
}

// A skinned quad on two joints named like the humanoid rig's Hips and Spine, with a textured
// material and one rotation track.
tinygltf::Model Figure() {
    // The order of the Append calls below is part of what the tests rely on: positions, normals,
    // texture coordinates, tangents, joints, weights and indices become accessors 0 to 6, and
    // views 0 to 6 as well. A new array placed between them would make the bad-file cases edit the
    // wrong data.
    tinygltf::Model g;
    g.asset.version = "2.0";
    g.buffers.resize(1);
    // The corners run counter-clockwise seen from +z, which is a front face in glTF and agrees
    // with the +z normals. The first triangle goes (0.5, 0), (0.5, 1), (-0.5, 1).
    const std::vector<float> pos = {0.5f, 0, 0, 0.5f, 1, 0, -0.5f, 1, 0, -0.5f, 0, 0};
    const std::vector<float> nrm = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<float> uv = {0, 1, 0, 0, 1, 0, 1, 1};
    const std::vector<float> tan = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
    // Four joint slots per vertex: the first vertex follows joint 0, the next two follow joint 1,
    // and the last is shared between both.
    const std::vector<uint8_t> joints = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    // The second vertex has a total weight of 2 on purpose, so that the reader has something to
    // normalise. The last one splits 0.5 and 0.5 and should come through as it is.
    const std::vector<float> weights = {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0};
    const std::vector<uint16_t> idx = {0, 1, 2, 0, 2, 3};
    tinygltf::Primitive prim;
    prim.attributes["POSITION"] = Append(g, pos, TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT);
    prim.attributes["NORMAL"] = Append(g, nrm, TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT);
    prim.attributes["TEXCOORD_0"] = Append(g, uv, TINYGLTF_TYPE_VEC2, TINYGLTF_COMPONENT_TYPE_FLOAT);
    prim.attributes["TANGENT"] = Append(g, tan, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_FLOAT);
    prim.attributes["JOINTS_0"] = Append(g, joints, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE);
    prim.attributes["WEIGHTS_0"] = Append(g, weights, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_FLOAT);
    prim.indices = Append(g, idx, TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    prim.material = 0;
    prim.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh mesh;
    mesh.name = "Body";
    mesh.primitives.push_back(prim);
    g.meshes.push_back(mesh);

    // Width and height differ, so a reader that swapped them would fail the size checks.
    const auto png = Png(4, 2, 200, 30, 20);
    auto& buf = g.buffers[0].data;
    // The picture gets a view but no accessor, as glTF images point straight at a view. From here
    // on view numbers run one ahead of accessor numbers: this is view 7, and the inverse bind
    // matrices become accessor 7 on view 8.
    tinygltf::BufferView pv;
    pv.buffer = 0;
    pv.byteOffset = buf.size();
    pv.byteLength = png.size();
    buf.insert(buf.end(), png.begin(), png.end());
    g.bufferViews.push_back(pv);
    tinygltf::Image img;
    img.name = "skin_albedo";
    img.mimeType = "image/png";
    img.bufferView = static_cast<int>(g.bufferViews.size() - 1);
    g.images.push_back(img);
    tinygltf::Texture tex;
    tex.source = 0;
    g.textures.push_back(tex);
    tinygltf::Material mat;
    mat.name = "Skin";
    mat.pbrMetallicRoughness.baseColorFactor = {0.8, 0.7, 0.6, 1};
    mat.pbrMetallicRoughness.metallicFactor = 0.1;
    mat.pbrMetallicRoughness.roughnessFactor = 0.7;
    // Colour and normal map share texture 0, while the metallic-roughness texture is left unset,
    // so the test can tell a missing reference (-1) from index 0.
    mat.pbrMetallicRoughness.baseColorTexture.index = 0;
    mat.normalTexture.index = 0;
    g.materials.push_back(mat);

    // Root(0) -> Hips(1) -> Spine(2); Root -> Body(3)
    g.nodes.resize(4);
    g.nodes[0].name = "Root";
    g.nodes[0].children = {1, 3};
    g.nodes[1].name = "Hips";
    // The sideways offset is there to make the change of handedness visible; at x = 0 a missing
    // mirror would go unnoticed.
    g.nodes[1].translation = {0.25, 0.95, 0};
    g.nodes[1].children = {2};
    g.nodes[2].name = "Spine";
    g.nodes[2].translation = {0, 0.07, 0};
    const double s = std::sqrt(0.5);
    // Quaternions are stored x, y, z, w, so with both parts at the root of one half this is a
    // quarter turn about y.
    g.nodes[2].rotation = {0, s, 0, s};
    g.nodes[3].name = "Body";
    g.nodes[3].mesh = 0;
    g.nodes[3].skin = 0;
    // Two column-major 4x4 matrices one after the other. Diagonal entries lie 5 floats apart, so d
    // * 5 gives 0, 5, 10 and 15 within each, and both start as identity.
    std::vector<float> ibm(32, 0.0f);
    for (int j = 0; j < 2; ++j)
        for (int d = 0; d < 4; ++d) ibm[static_cast<size_t>(j * 16 + d * 5)] = 1.0f;
    // The offset undoes the Hips placement of (0.25, 0.95, 0). Joint 1 keeps the identity, which
    // does not match where Spine stands; the rig test at the end uses that difference.
    ibm[12] = -0.25f;  // translation column of joint 0
    ibm[13] = -0.95f;
    tinygltf::Skin skin;
    skin.name = "Rig";
    // Joints are node numbers, while JOINTS_0 holds positions in this list: joint 0 is node 1,
    // Hips, and joint 1 is node 2, Spine.
    skin.joints = {1, 2};
    skin.inverseBindMatrices = Append(g, ibm, TINYGLTF_TYPE_MAT4, TINYGLTF_COMPONENT_TYPE_FLOAT);
    g.skins.push_back(skin);

    const std::vector<float> times = {0, 1};
    // Two keys of four floats, one per entry in times: no turn at 0 seconds and a quarter turn
    // about y at 1 second.
    const std::vector<float> rots = {0, 0, 0, 1, 0, static_cast<float>(s), 0, static_cast<float>(s)};
    tinygltf::AnimationSampler smp;
    smp.input = Append(g, times, TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_FLOAT);
    smp.output = Append(g, rots, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_FLOAT);
    smp.interpolation = "LINEAR";
    tinygltf::Animation anim;
    anim.name = "Turn";
    anim.samplers.push_back(smp);
    tinygltf::AnimationChannel ch;
    ch.sampler = 0;
    ch.target_node = 2;
    ch.target_path = "rotation";
    anim.channels.push_back(ch);
    g.animations.push_back(anim);

    tinygltf::Scene scene;
    scene.nodes = {0};
    g.scenes.push_back(scene);
    g.defaultScene = 0;
    return g;
}

// Serialises in memory, as GLB by default. With binary off the result is JSON with the buffer
// embedded as a data URI, so either form can be loaded from the returned bytes alone.
std::vector<uint8_t> Write(const tinygltf::Model& g, bool binary = true) {
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    writer.WriteGltfSceneToStream(&g, out, false, binary);
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

// Listens from construction to destruction, so it has to be created before the call whose messages
// are wanted. Taking itself off the list in the destructor keeps the log from calling an object
// that is gone.
class LogCapture : public nw::LogSink {
public:
    LogCapture() { nw::Log::AddSink(this); }
    ~LogCapture() override { nw::Log::RemoveSink(this); }
    void Write(const nw::LogEntry& e) override { text += e.message + "\n"; }
    std::string text;
};

// Both containers must give the same model, so the whole list of expectations runs once for GLB
// and once for JSON.
TEST(Model, ReadsMeshesNodesMaterialsTexturesSkinsAndAnimationsInEngineSpace) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "glb" : "gltf");
        auto m = Model::LoadFromMemory(Write(Figure(), binary), binary ? "figure.glb" : "figure.gltf");
        ASSERT_TRUE(m->ok()) << m->ErrorText();
        EXPECT_FALSE(m->placeholder);
        ASSERT_EQ(m->nodes.size(), 4u);
        EXPECT_EQ(m->roots, std::vector<int>{0});
        EXPECT_EQ(m->nodes[1].parent, 0);
        EXPECT_EQ(m->nodes[0].children, (std::vector<int>{1, 3}));
        EXPECT_EQ(m->FindNode("Spine"), 2);
        // x is mirrored on placements; the rotation about y turns the other way.
        EXPECT_FLOAT_EQ(m->nodes[1].position.x, -0.25f);
        EXPECT_FLOAT_EQ(m->nodes[1].position.y, 0.95f);
        EXPECT_NEAR(m->nodes[2].rotation.y, -std::sqrt(0.5f), 1e-6f);
        // Root sits at the origin and Hips is not turned, so the heights simply add up: 0.95 +
        // 0.07 = 1.02.
        const nw::Vector3 spineWorld = m->NodeMatrix(2).MultiplyPoint3x4({});
        EXPECT_NEAR(spineWorld.y, 1.02f, 1e-5f);

        ASSERT_EQ(m->meshes.size(), 1u);
        const nw::ModelPrimitive& p = m->meshes[0].primitives.at(0);
        ASSERT_EQ(p.positions.size(), 4u);
        EXPECT_FLOAT_EQ(p.positions[0].x, -0.5f);
        EXPECT_FLOAT_EQ(p.normals[0].z, 1.0f);
        // The v coordinate is passed through without a flip, while x changes sign on positions and
        // tangents.
        EXPECT_FLOAT_EQ(p.uvs[0].y, 1.0f);
        EXPECT_FLOAT_EQ(p.tangents[0].x, -1.0f);
        // A mirror turns the handedness of the tangent frame round, so w has to change sign
        // together with x or the bitangent would point the wrong way.
        EXPECT_FLOAT_EQ(p.tangents[0].w, -1.0f);
        // Winding reversed with the mirror, so faces keep pointing out.
        EXPECT_EQ(p.indices, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
        EXPECT_EQ(m->TriangleCount(), 2u);
        EXPECT_TRUE(p.skinned());
        EXPECT_EQ(p.joints[1][0], 1);
        EXPECT_FLOAT_EQ(p.weights[1].x, 1.0f);  // normalised from 2
        EXPECT_FLOAT_EQ(p.weights[3].y, 0.5f);
        EXPECT_FLOAT_EQ(p.boundsMin.x, -0.5f);
        EXPECT_FLOAT_EQ(p.boundsMax.y, 1.0f);

        ASSERT_EQ(m->materials.size(), 1u);
        const nw::ModelMaterial& mat = m->materials[0];
        EXPECT_EQ(mat.name, "Skin");
        EXPECT_FLOAT_EQ(mat.baseColor.g, 0.7f);
        EXPECT_FLOAT_EQ(mat.roughness, 0.7f);
        EXPECT_EQ(mat.albedoTexture, 0);
        EXPECT_EQ(mat.normalTexture, 0);
        EXPECT_EQ(mat.metallicRoughnessTexture, -1);
        ASSERT_EQ(m->textures.size(), 1u);
        EXPECT_EQ(m->textures[0].width, 4);
        EXPECT_EQ(m->textures[0].height, 2);
        // 4 by 2 pixels at 4 bytes each.
        ASSERT_EQ(m->textures[0].rgba.size(), 32u);
        EXPECT_EQ(m->textures[0].rgba[0], 200);
        EXPECT_EQ(m->textures[0].rgba[3], 255);
        EXPECT_EQ(m->LargestTextureSide(), 4);

        ASSERT_EQ(m->skins.size(), 1u);
        EXPECT_EQ(m->skins[0].jointNames, (std::vector<std::string>{"Hips", "Spine"}));
        // The inverse bind matrix has to be mirrored like the nodes. Hips now stands at x = -0.25,
        // so the matrix must add 0.25 to bring it to the origin. Left as written in the file it
        // would give -0.5.
        const nw::Vector3 hipsInBind = m->skins[0].inverseBind[0].MultiplyPoint3x4(m->nodes[1].position);
        EXPECT_NEAR(hipsInBind.x, 0.0f, 1e-6f);
        EXPECT_NEAR(hipsInBind.y, 0.0f, 1e-6f);

        ASSERT_EQ(m->animations.size(), 1u);
        EXPECT_EQ(m->FindAnimation("Turn"), 0);
        EXPECT_FLOAT_EQ(m->animations[0].length, 1.0f);
        const auto& ch = m->animations[0].channels.at(0);
        EXPECT_EQ(ch.node, 2);
        EXPECT_EQ(ch.path, nw::ModelAnimationChannel::Path::Rotation);
        // Animation keys need the same conversion as the resting rotation, otherwise the figure
        // would turn the opposite way once the clip played.
        EXPECT_NEAR(ch.values[1].y, -std::sqrt(0.5f), 1e-6f);
    }
}

TEST(Model, BadFilesGiveThePlaceholderAndSayWhatWasWrong) {
    using Edit = std::function<void(tinygltf::Model&)>;
    // A case spoils the file in one of two places: edit changes the model before it is written,
    // bytes changes the finished file. Either may be null and is then skipped. The expected text
    // is a fragment of the error, not the whole of it.
    struct Case {
        const char* what;
        Edit edit;
        std::function<void(std::vector<uint8_t>&)> bytes;
        const char* expected;
    };
    // Numbers in the edits follow the order in Figure. In the first case a stride of 252 puts the
    // fourth position at byte 756 of a view that is 48 bytes long. The wrong-shape case gives
    // NORMAL accessor 2, the two-component texture coordinates.
    const std::vector<Case> cases = {
        {"stride past the view", [](auto& g) { g.bufferViews[0].byteStride = 252; }, nullptr, "reads past the end"},
        {"one accessor named again and again",
         [](auto& g) {
             // The file hardly grows, but the data it asks for does. A primitive names 24
             // attribute elements and 6 indices, so 3001 of them name 90030, against the limit of
             // 20000 set in the loop below.
             for (int i = 0; i < 3000; ++i) g.meshes[0].primitives.push_back(g.meshes[0].primitives[0]);
         },
         nullptr, "more data than the limit"},
        {"empty", nullptr, [](auto& b) { b.clear(); }, "empty"},
        {"truncated", nullptr, [](auto& b) { b.resize(b.size() / 2); }, "truncated"},
        {"garbage", nullptr, [](auto& b) { b.assign(300, 'x'); }, "not a readable glTF file"},
        {"json but not glTF", nullptr,
         [](auto& b) {
             const std::string s = R"({"hello": [1, 2, 3]})";
             b.assign(s.begin(), s.end());
         },
         "not a readable glTF file"},
        {"accessor past its view", [](auto& g) { g.accessors[0].byteOffset = 4000; }, nullptr, "reads past the end"},
        {"view past its buffer", [](auto& g) { g.bufferViews[1].byteLength = 1u << 20; }, nullptr, "past the end of the buffer"},
        {"index past the vertices",
         [](auto& g) {
             // point the indices at the joints accessor's bytes reinterpreted: values far beyond 4
             g.accessors[6].componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
             // View 1 holds the normals, where 1.0f read as an integer is 0x3F800000, or
             // 1065353216. Six 4-byte values fit in its 48 bytes, so the range check passes and
             // the index check has to catch this.
             g.accessors[6].bufferView = 1;
         },
         nullptr, "past its 4 vertices"},
        {"wrong attribute shape", [](auto& g) { g.meshes[0].primitives[0].attributes["NORMAL"] = 2; }, nullptr,
         "components per element"},
        {"missing accessor", [](auto& g) { g.meshes[0].primitives[0].attributes["TEXCOORD_0"] = 99; }, nullptr,
         "accessor 99, which does not exist"},
        {"node cycle", [](auto& g) { g.nodes[2].children = {0}; }, nullptr, "loops back on itself"},
        {"two parents", [](auto& g) { g.nodes[1].children = {2, 3}; }, nullptr, "more than one parent"},
        {"deep hierarchy",
         [](auto& g) {
             const size_t first = g.nodes.size();
             // Root, Hips and Spine are three levels already, so 80 links make a chain of 83.
             for (int i = 0; i < 80; ++i) {
                 tinygltf::Node n;
                 n.name = "link" + std::to_string(i);
                 g.nodes.push_back(n);
                 // The first link hangs from Spine, node 2, and later ones from the link before.
                 // With first at 4, link 1 is node 5 and its parent is node 4.
                 g.nodes[i == 0 ? 2 : first + static_cast<size_t>(i) - 1].children.push_back(
                     static_cast<int>(first + static_cast<size_t>(i)));
             }
         },
         nullptr, "deeper than 64 levels"},
        {"too many joints",
         [](auto& g) {
             for (int i = 0; i < 65; ++i) {
                 tinygltf::Node n;
                 n.name = "bone" + std::to_string(i);
                 g.nodes.push_back(n);
                 // Hanging them all from Root gives every bone one parent and keeps the tree
                 // shallow, so neither the parent check nor the depth check gets in first.
                 g.nodes[0].children.push_back(static_cast<int>(g.nodes.size() - 1));
             }
             g.skins[0].joints.clear();
             // Figure has nodes 0 to 3, so the new bones start at 4.
             for (int i = 0; i < 65; ++i) g.skins[0].joints.push_back(4 + i);
             // The existing accessor holds two matrices, too few for 65 joints. Without one, glTF
             // takes identity matrices, and the joint count remains the sole complaint.
             g.skins[0].inverseBindMatrices = -1;
         },
         nullptr, "bone limit of 64"},
        {"joint index beyond the limit",
         [](auto& g) {
             // joints read as unsigned short pairs: 0x0100 = 256 on the second vertex
             g.accessors[4].componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
             // Four shorts take 8 bytes, so the 16-byte view now holds two vertices. The other
             // attributes are cut to two as well, to keep the vertex counts equal.
             g.accessors[4].count = 2;
             g.accessors[5].count = 2;
             g.accessors[0].count = 2;
             g.accessors[1].count = 2;
             g.accessors[2].count = 2;
             g.accessors[3].count = 2;
             // The index list still names vertices 2 and 3, which no longer exist, and would be
             // refused first.
             g.meshes[0].primitives[0].indices = -1;
             // Bytes 8 and 9 are the first joint of the second vertex, low byte first, so 0 and 1
             // read as 256.
             g.buffers[0].data[g.bufferViews[4].byteOffset + 8] = 0;
             g.buffers[0].data[g.bufferViews[4].byteOffset + 9] = 1;
         },
         nullptr, "beyond the bone limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh figure per case keeps one case's damage out of the next.
        tinygltf::Model g = Figure();
        if (c.edit) c.edit(g);
        std::vector<uint8_t> bytes = Write(g);
        if (c.bytes) c.bytes(bytes);
        nw::ModelLimits limits;
        // Low enough for the repeated primitives to exceed it and far above the few dozen elements
        // of a plain figure.
        limits.maxTotalElements = 20000;
        auto m = Model::LoadFromMemory(bytes, "content/models/bad.glb", limits);
        // Loading gives back a model even on failure, so callers can draw the result without a
        // null check.
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->placeholder);
        ASSERT_FALSE(m->ok());
        EXPECT_NE(m->ErrorText().find("content/models/bad.glb"), std::string::npos) << m->ErrorText();
        EXPECT_NE(m->ErrorText().find(c.expected), std::string::npos) << m->ErrorText();
        // The stand-in is a drawable magenta box.
        ASSERT_EQ(m->roots.size(), 1u);
        EXPECT_EQ(m->nodes[0].name, "Placeholder");
        // Six faces of two triangles.
        EXPECT_EQ(m->TriangleCount(), 12u);
        EXPECT_FLOAT_EQ(m->materials[0].baseColor.g, 0.0f);
    }
}

// Cut short anywhere or with bytes overwritten, a file still loads as something drawable (run
// under the sanitizers this also catches reads past the data).
TEST(Model, ShortenedOrScrambledFilesNeverBreakTheReader) {
    const std::vector<uint8_t> good = Write(Figure());
    // Tries about a hundred lengths spread over the file, starting with 0 bytes. The step is held
    // to at least 1, as a step of 0 would loop forever.
    for (size_t cut = 0; cut < good.size(); cut += std::max<size_t>(1, good.size() / 97)) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        auto m = Model::LoadFromMemory(bytes, "cut.glb");
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->placeholder) << "cut at " << cut;
        EXPECT_GT(m->TriangleCount(), 0u);
    }
    // A fixed seed makes a failing round come back the same on the next run. The state carries
    // over from round to round, so the rounds do not repeat one another, and unsigned arithmetic
    // wraps without harm.
    uint32_t state = 12345;
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 4; ++k) {
            state = state * 1664525u + 1013904223u;
            // The first 20 bytes, the GLB header and the first chunk's header, are left alone so
            // the damage lands in the contents. The remainder keeps the offset below the file
            // size.
            bytes[20 + state % (bytes.size() - 20)] = static_cast<uint8_t>(state >> 24);
        }
        auto m = Model::LoadFromMemory(bytes, "scrambled.glb");
        ASSERT_TRUE(m);
        // Some damage changes nothing that matters, such as a colour value, so a successful load
        // is accepted. A failed one has to name the file.
        EXPECT_TRUE(m->ok() || m->ErrorText().find("scrambled.glb") != std::string::npos) << m->ErrorText();
        if (m->placeholder) EXPECT_EQ(m->TriangleCount(), 12u);
    }
}

TEST(Model, APictureThatIsNotAnImageCostsOnlyThatTexture) {
    tinygltf::Model g = Figure();
    const auto& view = g.bufferViews[static_cast<size_t>(g.images[0].bufferView)];
    // Overwrites the PNG bytes in place without changing their number, so every offset in the file
    // remains valid and just the picture decoder has something to object to.
    for (size_t i = 0; i < view.byteLength; ++i) g.buffers[0].data[view.byteOffset + i] = static_cast<unsigned char>('z');
    auto m = Model::LoadFromMemory(Write(g), "content/models/stained.glb");
    EXPECT_FALSE(m->placeholder);
    ASSERT_EQ(m->errors.size(), 1u);
    EXPECT_NE(m->errors[0].find("content/models/stained.glb: texture 'skin_albedo' is not a picture"), std::string::npos)
        << m->errors[0];
    ASSERT_EQ(m->textures.size(), 1u);
    EXPECT_TRUE(m->textures[0].placeholder);
    // The replacement texture must carry a full set of pixels for the size it states, since code
    // that uploads it reads width * height * 4 bytes.
    EXPECT_EQ(m->textures[0].rgba.size(), static_cast<size_t>(m->textures[0].width * m->textures[0].height * 4));
    EXPECT_EQ(m->TriangleCount(), 2u);
}

TEST(Model, FilesOnDiskAndThroughTheAssetCache) {
    const auto dir = Scratch();
    {
        const auto bytes = Write(Figure());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is loaded. Binary mode keeps newline bytes from being translated.
        std::ofstream(dir / "figure.glb", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
    }
    auto m = Model::Load((dir / "figure.glb").string());
    EXPECT_TRUE(m->ok()) << m->ErrorText();
    EXPECT_EQ(m->TriangleCount(), 2u);

    // A .gltf with its buffer in a .bin beside it.
    {
        tinygltf::Model g = Figure();
        // With embedding of buffers turned off below, the writer puts the data in a file of this
        // name next to the .gltf.
        g.buffers[0].uri = "figure.bin";
        tinygltf::TinyGLTF writer;
        ASSERT_TRUE(writer.WriteGltfSceneToFile(&g, (dir / "figure.gltf").string(), false, false, true, false));
        ASSERT_TRUE(std::filesystem::exists(dir / "figure.bin"));
        auto text = Model::Load((dir / "figure.gltf").string());
        EXPECT_TRUE(text->ok()) << text->ErrorText();
        EXPECT_EQ(text->TriangleCount(), 2u);
    }

    // A limit smaller than the file refuses it.
    nw::ModelLimits small;
    // The vertex data alone is longer than 100 bytes.
    small.maxFileBytes = 100;
    EXPECT_NE(Model::Load((dir / "figure.glb").string(), small)->ErrorText().find("more than the limit"), std::string::npos);

    // A .gltf may not read buffers outside its own folder.
    std::filesystem::create_directories(dir / "inner");
    // The file exists and its 16 bytes match the byteLength asked for, so nothing but the folder
    // rule can turn the load down.
    std::ofstream(dir / "secret.bin") << "0123456789abcdef";
    std::ofstream(dir / "inner" / "escape.gltf")
        << R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "../secret.bin", "byteLength": 16}]})";
    auto escaped = Model::Load((dir / "inner" / "escape.gltf").string());
    EXPECT_TRUE(escaped->placeholder);
    EXPECT_NE(escaped->ErrorText().find("outside its own folder"), std::string::npos) << escaped->ErrorText();

    // Named by a scene, a missing model loads as the placeholder and the log names the file.
    LogCapture log;
    const std::string missing = (dir / "nowhere.glb").string();
    auto placeholder = nw::Assets::Load<Model>(missing);
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->placeholder);
    EXPECT_NE(log.text.find(missing + ": no such model file"), std::string::npos) << log.text;
}

TEST(Model, SkinsBindToTheRigByBoneNameAndRestPose) {
    std::string error;
    // The path is relative, so the test has to run from the directory that contains content.
    auto rig = nw::RigDefinition::LoadFile("content/anim/humanoid.rig.json", error);
    ASSERT_TRUE(rig) << error;
    auto m = Model::LoadFromMemory(Write(Figure()), "figure.glb");
    std::vector<nw::Matrix4x4> inverseBind;
    std::vector<int> bones;
    // Both output lists follow the order of the skin's joints, not the order of the rig's bones.
    ASSERT_TRUE(nw::BindSkinToRig(*m, 0, *rig, inverseBind, bones, error)) << error;
    ASSERT_EQ(bones.size(), 2u);
    EXPECT_EQ(bones[0], rig->FindBone("Hips"));
    EXPECT_EQ(bones[1], rig->FindBone("Spine"));
    // The rig's rest placement, not the file's: Hips rests at (0, 0.95, 0), Spine 0.07 above it.
    const nw::Vector3 spineRest = inverseBind[1].MultiplyPoint3x4({0, 1.02f, 0});
    EXPECT_NEAR(spineRest.magnitude(), 0.0f, 1e-5f);

    tinygltf::Model g = Figure();
    // The skin refers to joints by node number, so renaming the node is enough to change the
    // joint's name.
    g.nodes[2].name = "Tail";
    auto renamed = Model::LoadFromMemory(Write(g), "content/models/odd.glb");
    EXPECT_FALSE(nw::BindSkinToRig(*renamed, 0, *rig, inverseBind, bones, error));
    EXPECT_NE(error.find("content/models/odd.glb"), std::string::npos) << error;
    EXPECT_NE(error.find("rig 'humanoid' does not have: Tail"), std::string::npos) << error;
    // The lists still held the earlier successful result, so this shows that a failed bind clears
    // them instead of leaving old matrices behind.
    EXPECT_TRUE(inverseBind.empty());
    // The figure has one skin, so index 3 is out of range and must be refused, not read.
    EXPECT_FALSE(nw::BindSkinToRig(*renamed, 3, *rig, inverseBind, bones, error));
}

}  // namespace
