/*
 * Draws one frame with OpenGL. Draw clears the target and gathers the world's renderers and lights
 * into a FrameData, which the shadow, mesh and particle passes then read in that order;
 * world-space interface, screen effects and overlay interface follow. The shadow pass must precede
 * the mesh pass, because it fills in the shadow matrix and mode that decide which programs and
 * uniforms the meshes get. Impl owns the GL objects and caches them by mesh, primitive, texture,
 * picture and shader variant. Its frame counter decides when meshes are stale and when a program's
 * shared uniforms must be set again.
 */
#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/EmbeddedShaders.h"
#include "engine/render/Light.h"
#include "engine/render/LightMath.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PostEffects.h"
#include "engine/render/ProceduralTexture.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Font.h"
#include "engine/ui/Picture.h"

namespace nw {

namespace {

// Shaders live in engine/render/shaders/*.glsl, built into the program (EmbedShaders.cmake).
// Lighting runs in linear space; the last step tone-maps and applies the display gamma, so
// authored (sRGB) colours come back out as authored where the light is 1.
// The mesh shaders are specialised per frame and material (which light kinds and how many,
// shadows, pattern, fog mode) by #defines put in front of them: software GL runs both sides
// of every branch, so code a draw does not need must not be in its shader at all.

GLuint Compile(GLenum stage, const std::string& source, const char* name, std::string* error) {
    // Returns 0 on failure with the driver's log in error. The shader object is already deleted by
    // then, so the caller has nothing to free. The log is cut off at 2047 characters.
    GLuint s = glCreateShader(stage);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("the ") + name + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader does not compile: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles both stages and joins them into one program that the caller owns. A result of 0 means
// failure, with error describing the first step that went wrong.
GLuint Link(const std::string& vs, const std::string& fs, const char* name, std::string* error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, name, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, name, error);
    if (!f) {
        // No program owns the vertex shader yet, so it would leak if it were not deleted here.
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it: GL keeps it until the program goes. From here on
    // the program is the one object left to delete.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("the ") + name + " shaders do not link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Display gamma 2: the shaders square texture colours in and take the square root out.
Vector3 Linear(Color c) { return {c.r * c.r, c.g * c.g, c.b * c.b}; }

// Points with Dot(n, p) + d >= 0 lie on the inner side. The normal has unit length, so that sum is
// a distance in world units.
struct Plane {
    Vector3 n;
    float d;
};
using Frustum = std::array<Plane, 6>;

// Takes the six clip planes straight from the matrix rows. A point is inside when x, y and z lie
// between -w and w; x >= -w, for example, is the same as (row 3 + row 0) . p >= 0. It works on any
// view-projection matrix, so the camera and the shadow light share it.
Frustum FrustumOf(const Matrix4x4& vp) {
    Frustum f;
    auto row = [&](int r) { return Vector4(vp(r, 0), vp(r, 1), vp(r, 2), vp(r, 3)); };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vector4 planes[6] = {
        {r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
        {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
        {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w}};
    for (int i = 0; i < 6; ++i) {
        const Vector3 n(planes[i].x, planes[i].y, planes[i].z);
        // Dividing by the normal's length keeps the comparison in Visible in world units. The
        // floor of 1e-8 prevents a division by zero when the matrix is degenerate.
        const float len = std::max(n.magnitude(), 1e-8f);
        f[i] = {n / len, planes[i].w / len};
    }
    return f;
}

// Drops a box only when it lies wholly behind one of the planes. A box just outside a corner of
// the frustum can still pass, which costs a draw call but does not lose a visible object.
bool Visible(const Frustum& f, const Bounds& b) {
    for (const Plane& p : f) {
        const Vector3 e = b.extents;
        // This is the box's reach along the plane normal. For extents (1, 2, 3) and a normal along
        // x it is 1, so the box goes when its centre is more than 1 behind the plane.
        const float r = e.x * std::fabs(p.n.x) + e.y * std::fabs(p.n.y) + e.z * std::fabs(p.n.z);
        if (Vector3::Dot(p.n, b.center) + p.d < -r) return false;
    }
    return true;
}

void SetMatrix(GLint loc, const Matrix4x4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.data()); }

// Upper 3x3 of the inverse transpose, column-major for GL.
std::array<float, 9> NormalMatrix(const Matrix4x4& model) {
    // Reading inv(col, row) instead of inv(row, col) does the transpose while the array is filled
    // column by column. Normals need this matrix, not the model matrix, to stay perpendicular to
    // surfaces under uneven scale.
    const Matrix4x4 inv = model.inverse();
    std::array<float, 9> n{};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) n[static_cast<size_t>(col * 3 + row)] = inv(col, row);
    return n;
}

// Holds plain GL ids and has no destructor, so copies refer to the same buffers. Code that removes
// an entry from a cache must delete the buffers itself. lastUsed is a frameNo value.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    uint64_t lastUsed = 0;
};

// The weak pointer tells whether the picture still exists without keeping it alive; once it has
// expired the texture can be deleted.
struct PictureTexture {
    GLuint texture = 0;
    std::weak_ptr<const Picture> picture;
};

// A linked program with its uniform locations remembered by name. A preparedFrame of 0 means not
// prepared yet: it cannot match a real frame, since frameNo is already 1 in the first Draw.
struct Program {
    GLuint id = 0;
    uint64_t preparedFrame = 0;
    std::unordered_map<std::string, GLint> locations;
    // A missing uniform is cached too, as -1, and GL ignores values set at location -1. Callers
    // can therefore set uniforms that a specialised shader does not contain, without testing for
    // them.
    GLint Loc(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        const GLint l = glGetUniformLocation(id, name);
        locations.emplace(name, l);
        return l;
    }
};

// These caps must fit the bit fields in MeshVariant::Key: spots have 3 bits, points 4 and dirs 2.
// Going past 7, 15 or 3 would spill into the neighbouring field and let different variants share a
// key.
constexpr int kMaxSpots = 4, kMaxPoints = 8, kMaxDirs = 2;

// Names one specialisation of the mesh shaders. A new field has to go into both Key and Defines:
// if it were missing from Key, two different shaders would share one cache slot.
struct MeshVariant {
    bool textured = false;
    int shadow = 0;  // 0 none, 1 hard, 2 soft
    int spots = 0, points = 0, dirs = 0;
    // -1 means no fog; 0 to 2 are the values of FogMode.
    int fogMode = -1;
    bool post = true;
    bool model = false;  // a model's primitive: uvs, tangents and the albedo, normal and roughness maps
    bool skinned = false;  // moved by bone matrices
    // Packs the fields into separate bit ranges, with fogMode raised by one so that -1 becomes 0.
    // Hard shadow, 2 spots, 3 points, no fog and post on give 2 + 16 + 192 + 32768 = 32978.
    uint32_t Key() const {
        return static_cast<uint32_t>(textured) | static_cast<uint32_t>(shadow) << 1 | static_cast<uint32_t>(spots) << 3 |
               static_cast<uint32_t>(points) << 6 | static_cast<uint32_t>(dirs) << 10 | static_cast<uint32_t>(fogMode + 1) << 12 |
               static_cast<uint32_t>(post) << 15 | static_cast<uint32_t>(model) << 16 | static_cast<uint32_t>(skinned) << 17;
    }
    // This text has to stand in front of the shader source, because GLSL allows nothing but
    // comments and white space before the #version line.
    std::string Defines() const {
        return "#version 330 core\n#define TEXTURED " + std::to_string(textured ? 1 : 0) + "\n#define SHADOW " + std::to_string(shadow) +
               "\n#define N_SPOT " + std::to_string(spots) + "\n#define N_POINT " + std::to_string(points) + "\n#define N_DIR " +
               std::to_string(dirs) + "\n#define FOG_MODE " + std::to_string(fogMode) + "\n#define POST " + std::to_string(post ? 1 : 0) +
               "\n#define MODEL " + std::to_string(model ? 1 : 0) +
               "\n#define SKINNED " + std::to_string(skinned ? 1 : 0) + "\n";
    }
};

// What every mesh program of a frame shares.
struct FrameUniforms {
    Matrix4x4 viewProj, shadowMatrix;
    Vector3 camPos, ambient, fogColor;
    // Density, start and end sit in elements 1 to 3; element 0 stays 0.
    float fog[4] = {0, 0, 0, 1};
    // Gather puts 1 / width, 1 / height, the aspect ratio and a number that changes per frame
    // here.
    float screen[4] = {1, 1, 1, 0};
    // The width of one shadow texel in texture coordinates, then the shadow strength. ShadowPass
    // writes both when a light casts shadows.
    float shadow[2] = {0, 1};
    float scatter = 0;
    float post[2] = {1, 1};  // vignette on, grain on
    // Flat arrays in the order the lights were chosen. Spots and point positions take four floats
    // per light; point colours and directional entries take three. Prepare divides by these sizes
    // to get the counts.
    std::vector<float> spotPos, spotDir, spotColor, pointPos, pointColor, dirDir, dirColor;
};

// The score is the distance from the eye to the edge of the light's reach, so lower is more
// important and a negative value means the eye is inside it. Directional lights keep 0.
struct LightPick {
    const Light* light = nullptr;
    float score = 0;
    Vector3 origin;  // where it shines from this frame
};

// The viewer's hands are drawn in the front sliver of the depth buffer, the world behind it.
constexpr double kFirstPersonDepth = 0.02;

// Layers outside 0 to 31 match no mask. The range test comes first because shifting a 32-bit value
// by 32 or more is undefined. With a mask of 4 only layer 2 matches, as 4 >> 2 is 1.
bool OnLayers(const Component* c, uint32_t layers) {
    const int layer = c->gameObject()->layer();
    return layer >= 0 && layer < 32 && (layers >> layer & 1u) != 0;
}

// What one frame draws, gathered once and read by every pass.
struct FrameData {
    // The lists below hold plain pointers to scene components, so a FrameData is good only within
    // the Draw call that filled it.
    int width = 1, height = 1;
    float nearClip = 0.05f;
    Matrix4x4 viewProj;
    Frustum frustum;
    Vector3 camPos, camForward;
    Quaternion camRot;
    uint32_t firstPersonLayers = 0;
    std::vector<const MeshRenderer*> renderers, firstPerson;  // world, and the viewer's hands
    std::vector<const ModelRenderer*> models, firstPersonModels;
    std::vector<const SkinnedModelRenderer*> skinned, firstPersonSkinned;
    std::vector<const Light*> lights;
    std::vector<const ParticleEffect*> effects;
    std::vector<LightPick> spots, points, dirs;  // the lights chosen, in shader order
    const Light* shadowLight = nullptr;
    Vector3 shadowOrigin;
    int shadowMode = 0;  // 0 none, 1 hard, 2 soft
    int fogMode = -1;
    FrameUniforms fu;
};

// One indexed draw call. Either renderer is set, or primitive is set together with modelRenderer
// or skinnedRenderer, and drawItems branches on primitive. The mesh and program pointers lead into
// Impl's maps, whose elements keep their addresses when the maps grow.
struct DrawItem {
    const MeshRenderer* renderer;
    GpuMesh* mesh;
    Matrix4x4 model;
    float distance;
    Program* program;
    const ModelRenderer* modelRenderer = nullptr;  // a model's primitive instead of a shape
    const ModelPrimitive* primitive = nullptr;
    const SkinnedModelRenderer* skinnedRenderer = nullptr;
    std::shared_ptr<std::vector<Matrix4x4>> bones;  // for a skinned primitive
};

// Cached under the primitive's address, which can be reused after its model is freed. Comparing
// the owner is what tells a current entry from a stale one.
struct ModelGpuMesh {
    GpuMesh mesh;
    std::weak_ptr<Model> owner;  // the key's primitive belongs to it while it lives
};
// Uses the same owner check as meshes but has no lastUsed, so a texture is kept until its model is
// gone, however long it goes undrawn.
struct ModelGpuTexture {
    GLuint texture = 0;
    std::weak_ptr<Model> owner;
};

}  // namespace

struct Renderer::Impl {
    GLuint depthProgram = 0, uiProgram = 0;
    GLint depthModel = -1, depthViewProj = -1;
    GLint uiScreen = -1, uiTex = -1, uiCoverage = -1, uiDepth = -1;
    std::unordered_map<uint32_t, Program> meshPrograms;
    std::unordered_map<uint32_t, Program> particlePrograms;
    // Holds the error text of variants that did not build, so that a bad variant is compiled and
    // logged once instead of every frame. Particle keys carry bit 30 to keep them apart from mesh
    // keys.
    std::unordered_map<uint32_t, std::string> failedPrograms;

    std::unordered_map<uint64_t, GpuMesh> meshes;
    // Indexed by the TextureKind value. Slot 0 is the same GL texture as whiteTexture, so the
    // destructor must not delete it a second time.
    GLuint patternTextures[4] = {};

    GLuint shadowFbo = 0, shadowTexture = 0;
    // The world is drawn into this target instead of the screen while a screen effect needs to
    // read it back (the chromatic fringe); targetFbo is where the passes draw this frame.
    GLuint postFbo = 0, postColor = 0, postDepth = 0, targetFbo = 0;
    int postW = 0, postH = 0;
    GLuint postPrograms[2] = {0, 0};  // flash only, fringe and flash
    GLuint postVao = 0;
    // The first is the size the texture has, the second the size asked for. EnsureShadowTarget
    // brings them together in the next shadow pass, so changing the size makes no GL call by
    // itself.
    int shadowSize = 512, wantedShadowSize = 512;

    GLuint particleVao = 0, particleVbo = 0;

    GLuint uiVao = 0, uiVbo = 0, whiteTexture = 0, atlasTexture = 0;
    uint64_t atlasVersion = 0;
    int atlasW = 0, atlasH = 0;
    std::unordered_map<uint64_t, PictureTexture> pictures;
    // A member rather than a local, so that its memory is reused from batch to batch and frame to
    // frame.
    std::vector<UIVertex> uiVerts;

    // Raised at the start of each Draw. Cached meshes and prepared programs are stamped with it.
    uint64_t frameNo = 0;

    // Finds or builds the program for a variant. Null means the variant cannot be built, and the
    // caller then skips the mesh. The pointer stays valid for the renderer's lifetime, since
    // entries are not erased from the map.
    Program* MeshProgram(const MeshVariant& v, std::string* error = nullptr) {
        const uint32_t key = v.Key();
        if (auto it = meshPrograms.find(key); it != meshPrograms.end()) return &it->second;
        if (auto it = failedPrograms.find(key); it != failedPrograms.end()) {
            if (error) *error = it->second;
            return nullptr;
        }
        std::string why;
        const std::string defines = v.Defines();
        // Both stages get the same defines. With different ones, the values passed from the vertex
        // to the fragment shader could disagree and the link would fail.
        const GLuint id = Link(defines + shaders::kMeshVert, defines + shaders::kCommonFrag + shaders::kMeshFrag, "mesh", &why);
        if (!id) {
            Log::Error("Renderer: " + why);
            failedPrograms[key] = why;
            if (error) *error = why;
            return nullptr;
        }
        Program& p = meshPrograms[key];
        p.id = id;
        return &p;
    }

    Program* ParticleProgram(int fogMode, bool post, std::string* error = nullptr) {
        // The fog value runs from 0 to 3 and post sits at bit 4, so exponential squared fog with
        // effects on gives 3 | 16 = 19.
        const uint32_t key = static_cast<uint32_t>(fogMode + 1) | static_cast<uint32_t>(post) << 4;
        if (auto it = particlePrograms.find(key); it != particlePrograms.end()) return &it->second;
        if (failedPrograms.count(key | 1u << 30)) return nullptr;
        // The mesh variant is borrowed for its Defines, which the shared fragment code is compiled
        // with. Its light counts stay 0, because particles are lit on the CPU and carry the result
        // in their vertex colour.
        MeshVariant v;
        v.fogMode = fogMode;
        v.post = post;
        std::string why;
        const GLuint id = Link(shaders::kParticleVert, v.Defines() + shaders::kCommonFrag + shaders::kParticleFrag, "particle", &why);
        if (!id) {
            Log::Error("Renderer: " + why);
            failedPrograms[key | 1u << 30] = why;
            if (error) *error = why;
            return nullptr;
        }
        Program& p = particlePrograms[key];
        p.id = id;
        return &p;
    }

    // Sets the frame's shared uniforms on a program the first time it is used in a frame.
    void Prepare(Program& p, const FrameUniforms& f) {
        // The program is bound on every call, since the per-object uniforms set afterwards act on
        // the bound program. The shared values need setting only once a frame, as GL stores
        // uniforms with the program.
        glUseProgram(p.id);
        if (p.preparedFrame == frameNo) return;
        p.preparedFrame = frameNo;
        // ShadowPass must have run before the first Prepare of a frame: a shadow matrix written
        // later would not reach programs already marked as prepared.
        SetMatrix(p.Loc("uViewProj"), f.viewProj);
        SetMatrix(p.Loc("uShadowMatrix"), f.shadowMatrix);
        glUniform3f(p.Loc("uCameraPos"), f.camPos.x, f.camPos.y, f.camPos.z);
        glUniform3f(p.Loc("uAmbient"), f.ambient.x, f.ambient.y, f.ambient.z);
        glUniform4fv(p.Loc("uFog"), 1, f.fog);
        glUniform3f(p.Loc("uFogColor"), f.fogColor.x, f.fogColor.y, f.fogColor.z);
        glUniform4fv(p.Loc("uScreen"), 1, f.screen);
        glUniform2fv(p.Loc("uPost"), 1, f.post);
        glUniform2fv(p.Loc("uShadow"), 1, f.shadow);
        glUniform1f(p.Loc("uScatter"), f.scatter);
        auto arr4 = [&](const char* name, const std::vector<float>& v) {
            // A frame without such lights has an empty array, and then there is nothing to send.
            // Four floats make one element, so 8 floats upload as 2.
            if (!v.empty()) glUniform4fv(p.Loc(name), static_cast<GLsizei>(v.size() / 4), v.data());
        };
        auto arr3 = [&](const char* name, const std::vector<float>& v) {
            if (!v.empty()) glUniform3fv(p.Loc(name), static_cast<GLsizei>(v.size() / 3), v.data());
        };
        arr4("uSpotPos", f.spotPos);
        arr4("uSpotDir", f.spotDir);
        arr4("uSpotColor", f.spotColor);
        arr4("uPointPos", f.pointPos);
        arr3("uPointColor", f.pointColor);
        arr3("uDirDir", f.dirDir);
        arr3("uDirColor", f.dirColor);
        // Samplers hold texture unit numbers: 0 for the pattern, 1 for the shadow map. Model maps
        // use units 2 to 4.
        glUniform1i(p.Loc("uTex"), 0);
        glUniform1i(p.Loc("uShadowMap"), 1);
    }

    // Renderers with the same meshKey share one set of buffers, so fifty equal shapes upload once.
    // A known key is returned without looking at the mesh data, which means changed geometry needs
    // a new key. An empty mesh gives null, and callers skip it.
    GpuMesh* Upload(const MeshRenderer& r) {
        const uint64_t key = r.meshKey();
        auto it = meshes.find(key);
        if (it != meshes.end()) {
            it->second.lastUsed = frameNo;
            return &it->second;
        }
        const MeshData& m = *r.meshData();
        if (m.empty()) return nullptr;
        std::vector<float> interleaved;
        interleaved.reserve(m.vertexCount() * 6);
        for (size_t i = 0; i < m.vertexCount(); ++i) {
            const Vector3 p = m.positions[i];
            // Missing normals become up, so that each vertex keeps the six floats the stride below
            // counts on.
            const Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        GpuMesh g;
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &g.ebo);
        // The element buffer binding is stored in the vertex array, so it has to be made while
        // that array is bound. Drawing later needs only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(), GL_STATIC_DRAW);
        // 24 bytes per vertex: the position starts at byte 0 and the normal at byte 12.
        const GLsizei stride = 6 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        // Unbound so that a later element buffer binding cannot change this mesh.
        glBindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(m.indices.size());
        g.lastUsed = frameNo;
        // The map now holds the ids. The returned pointer stays good until DropUnusedMeshes erases
        // the entry, which happens after the passes of a frame are finished.
        return &meshes.emplace(key, g).first->second;
    }

    std::unordered_map<const ModelPrimitive*, ModelGpuMesh> modelMeshes;
    std::unordered_map<const ModelTexture*, ModelGpuTexture> modelTextures;
    GLuint flatNormalTexture = 0;

    // Material uniforms and maps of one model primitive (units 2..4; 1 is the shadow map).
    void DrawModelPrimitive(Program& p, const std::shared_ptr<Model>& model, Color tint, const ModelPrimitive& prim) {
        // Sets uniforms, textures and culling but issues no draw call. The caller binds the mesh,
        // draws it, and then switches culling back on.
        ModelMaterial mat;
        mat.baseColor = Color(0.6f, 0.6f, 0.6f, 1);
        // An index outside the model's list, such as -1, leaves the plain grey set above.
        if (prim.material >= 0 && prim.material < static_cast<int>(model->materials.size())) mat = model->materials[static_cast<size_t>(prim.material)];
        // The tint is applied to the authored colour before it is squared: a base of 0.5 with a
        // tint of 0.5 gives 0.25, which is 0.0625 in linear space.
        const Color c(mat.baseColor.r * tint.r, mat.baseColor.g * tint.g, mat.baseColor.b * tint.b, mat.baseColor.a * tint.a);
        const Vector3 albedo = Linear(c);
        glUniform3f(p.Loc("uAlbedo"), albedo.x, albedo.y, albedo.z);
        glUniform1f(p.Loc("uAlpha"), Mathf::Clamp01(c.a));
        glUniform3f(p.Loc("uEmission"), mat.emissive.x, mat.emissive.y, mat.emissive.z);
        glUniform2f(p.Loc("uShine"), 2.0f, 0.04f);
        glUniform2f(p.Loc("uSurface"), mat.normalScale, Mathf::Clamp01(mat.roughness));
        // A missing map is replaced by a 1 x 1 texture with a neutral value, so one shader variant
        // serves models with and without maps.
        const GLuint maps[3] = {ModelTextureFor(model, mat.albedoTexture, whiteTexture), ModelTextureFor(model, mat.normalTexture, flatNormalTexture),
                                ModelTextureFor(model, mat.metallicRoughnessTexture, whiteTexture)};
        const char* names[3] = {"uAlbedoMap", "uNormalMap", "uRoughMap"};
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE2 + i));
            glBindTexture(GL_TEXTURE_2D, maps[i]);
            glUniform1i(p.Loc(names[i]), 2 + i);
        }
        // Back to unit 0, because the pattern bind in drawItems does not select a unit itself and
        // would otherwise replace the roughness map.
        glActiveTexture(GL_TEXTURE0);
        // Stays off until the caller enables it again after the draw; left off, later single-sided
        // meshes would show their back faces.
        if (mat.doubleSided) glDisable(GL_CULL_FACE);
    }

    // Uploads a primitive on first use and returns the cached buffers afterwards. The result is
    // never null: a primitive without indices gets an indexCount of 0 and draws nothing.
    GpuMesh* UploadModel(const std::shared_ptr<Model>& owner, const ModelPrimitive& m) {
        auto it = modelMeshes.find(&m);
        if (it != modelMeshes.end()) {
            // An expired owner locks to null and so fails this test as well. Without the
            // comparison, a new primitive at a reused address would be drawn with the old model's
            // buffers.
            if (it->second.owner.lock() == owner) {
                it->second.mesh.lastUsed = frameNo;
                return &it->second.mesh;
            }
            FreeMesh(it->second.mesh);  // an old model's primitive lived at this address
            modelMeshes.erase(it);
        }
        // Position, normal, uv, tangent: 12 floats a vertex; a skinned one adds four joint
        // indices and four weights.
        const bool skinned = m.skinned() && m.joints.size() == m.positions.size() && m.weights.size() == m.positions.size();
        // The wider layout is used only when there is a joint set and a weight set for each
        // position. If the sizes differ, the 12-float layout is used, and the loop below does not
        // read past the shorter array.
        const size_t floats = skinned ? 20 : 12;
        std::vector<float> v;
        v.reserve(m.positions.size() * floats);
        for (size_t i = 0; i < m.positions.size(); ++i) {
            const Vector3 p = m.positions[i];
            const Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
            const Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2();
            // Fixed defaults for missing uvs and tangents keep the vertex layout the same for all
            // unskinned primitives.
            const Vector4 t = i < m.tangents.size() ? m.tangents[i] : Vector4(1, 0, 0, 1);
            v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, t.x, t.y, t.z, t.w});
            if (skinned) {
                const auto& j = m.joints[i];
                const Vector4 w = m.weights[i];
                // Joints past the bone limit read as joint 0 (the loader refuses such skins).
                auto joint = [](uint16_t k) { return static_cast<float>(k < kMaxSkinJoints ? k : 0); };
                // Joint numbers are stored as floats because the attributes are declared with
                // glVertexAttribPointer, which hands the shader floating-point values.
                v.insert(v.end(), {joint(j[0]), joint(j[1]), joint(j[2]), joint(j[3]), w.x, w.y, w.z, w.w});
            }
        }
        GpuMesh g;
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &g.ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = static_cast<GLsizei>(floats * sizeof(float));
        // Floats per attribute in buffer order. The running offset goes 0, 3, 6, 8, 12, 16 and
        // ends at 12 or 20, which has to equal the floats per vertex above.
        const int sizes[6] = {3, 3, 2, 4, 4, 4};
        size_t offset = 0;
        for (GLuint a = 0; a < (skinned ? 6u : 4u); ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
            offset += static_cast<size_t>(sizes[a]);
        }
        glBindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(m.indices.size());
        g.lastUsed = frameNo;
        return &modelMeshes.emplace(&m, ModelGpuMesh{g, owner}).first->second.mesh;
    }

    // A model's texture with mipmaps, or `fallback` when the material has none.
    GLuint ModelTextureFor(const std::shared_ptr<Model>& owner, int index, GLuint fallback) {
        // Negative and too large indices return the fallback, so a material without a map needs no
        // test in the caller.
        if (index < 0 || index >= static_cast<int>(owner->textures.size())) return fallback;
        const ModelTexture& t = owner->textures[static_cast<size_t>(index)];
        // glTexImage2D reads width * height * 4 bytes whatever the array holds, so a short array
        // must not reach it. A 256 x 256 image needs 262144 bytes.
        if (t.width <= 0 || t.height <= 0 || t.rgba.size() < static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4) return fallback;
        auto it = modelTextures.find(&t);
        if (it != modelTextures.end()) {
            if (it->second.owner.lock() == owner) return it->second.texture;
            // The entry was left by another model whose texture lived at this address, so it is
            // deleted and built anew.
            glDeleteTextures(1, &it->second.texture);
            modelTextures.erase(it);
        }
        const GLuint id = MakeTexture(t.width, t.height, t.rgba.data(), true, true);
        modelTextures.emplace(&t, ModelGpuTexture{id, owner});
        return id;
    }

    void FreeMesh(GpuMesh& g) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }

    // Sweeps on every 600th frame, so a mesh is freed between 601 and 1200 frames after its last
    // use. It is called at the end of Draw, when no DrawItem points into these maps any more.
    void DropUnusedMeshes() {
        // Shapes nobody drew for ten seconds' worth of frames give their buffers back.
        if (frameNo % 600 != 0) return;
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frameNo - it->second.lastUsed > 600) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ebo);
                // erase returns the following element, so the iterator must not be advanced again
                // in this branch.
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = modelMeshes.begin(); it != modelMeshes.end();) {
            // Meshes of a dead model go at the next sweep whatever their age, since their key may
            // soon belong to another primitive.
            if (frameNo - it->second.mesh.lastUsed > 600 || it->second.owner.expired()) {
                FreeMesh(it->second.mesh);
                it = modelMeshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = modelTextures.begin(); it != modelTextures.end();) {
            if (it->second.owner.expired()) {
                glDeleteTextures(1, &it->second.texture);
                it = modelTextures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Keeps the target while the size stays the same and rebuilds it when either side changes. On
    // false, Draw renders straight to the screen and leaves the fringe out.
    bool EnsurePostTarget(int w, int h) {
        if (postFbo && postW == w && postH == h) return true;
        DeletePostTarget();
        glGenTextures(1, &postColor);
        glBindTexture(GL_TEXTURE_2D, postColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has a single level, and the default minifying filter expects mipmaps;
        // without this line it would count as incomplete and could not be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &postDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, postDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &postFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, postFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, postColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, postDepth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Leaves the screen bound, so the caller has to bind the target it wants to draw into.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            DeletePostTarget();
            return false;
        }
        postW = w;
        postH = h;
        return true;
    }
    void DeletePostTarget() {
        if (postFbo) glDeleteFramebuffers(1, &postFbo);
        if (postColor) glDeleteTextures(1, &postColor);
        if (postDepth) glDeleteRenderbuffers(1, &postDepth);
        // With the ids and size back at 0, a second call deletes nothing and the next
        // EnsurePostTarget builds a fresh target.
        postFbo = postColor = postDepth = 0;
        postW = postH = 0;
    }
    // Builds each of the two programs when it is first needed, so runs without screen effects do
    // not compile them. It returns 0 if the link fails, and the caller must check for that.
    GLuint PostProgram(bool fringe) {
        GLuint& p = postPrograms[fringe ? 1 : 0];
        if (!p) {
            std::string why;
            const std::string defines = std::string("#version 330 core\n#define FRINGE ") + (fringe ? "1" : "0") + "\n";
            p = Link(shaders::kPostVert, defines + shaders::kPostFrag, "screen effect", &why);
            if (!p) Log::Error("Renderer: " + why);
        }
        return p;
    }

    void EnsureShadowTarget() {
        // Returns at once unless there is no target yet or the wanted size has changed. A resize
        // deletes the old pair first, because the depth texture is allocated at a fixed size.
        if (shadowFbo && shadowSize == wantedShadowSize) return;
        if (shadowFbo) {
            glDeleteFramebuffers(1, &shadowFbo);
            glDeleteTextures(1, &shadowTexture);
        }
        shadowSize = wantedShadowSize;
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With compare mode on, a lookup returns the outcome of a depth test instead of the depth.
        // Combined with the linear filter, the result may be a blend of neighbouring tests, which
        // smooths the shadow's edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // The framebuffer has a depth attachment and no colour, so colour output and reading are
        // switched off; otherwise GL could report it as incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    GLuint MakeTexture(int w, int h, const void* rgba, bool mipmaps, bool repeat) {
        // The caller owns the returned texture, which is left bound to whichever unit was active.
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Nearest mip level, filtered within it: half the cost of blending two levels in software.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        // Has to follow the upload, because the smaller levels are computed from level 0.
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        return t;
    }

    // The frame's passes, in the order Draw runs them.
    void Gather(const Camera& camera, int width, int height, uint64_t frame, FrameData& f, RenderStats& stats);
    // Takes the frame data as non-const because it writes the shadow matrix and mode that MeshPass
    // reads.
    void ShadowPass(FrameData& f, RenderStats& stats);
    void MeshPass(FrameData& f, bool post, RenderStats& stats);
    void ParticlePass(const FrameData& f, bool post, RenderStats& stats);
    // World-space canvases (drawn in the world, under the screen effects) or the overlays.
    void InterfacePass(const UIDrawList& ui, const FrameData* f, int width, int height, bool worldSpace, RenderStats& stats);
    // The hit flash and the fringe, onto the screen; `fromTexture` when the world is in postColor.
    void ScreenEffectPass(int width, int height, bool fromTexture, float flash, float fringe, RenderStats& stats);

    GLuint PictureTextureFor(const std::shared_ptr<const Picture>& picture) {
        // A quad without a usable picture gets the white texture, so the same shader path draws it
        // in its own colour.
        if (!picture || picture->width() <= 0 || picture->height() <= 0) return whiteTexture;
        auto it = pictures.find(picture->id());
        // The picture is recognised by its id alone and its pixels are not compared, so a changed
        // image needs a new id to be uploaded again.
        if (it != pictures.end() && !it->second.picture.expired()) return it->second.texture;
        if (it != pictures.end()) {
            glDeleteTextures(1, &it->second.texture);
            pictures.erase(it);
        }
        const GLuint t = MakeTexture(picture->width(), picture->height(), picture->pixels().data(), false, false);
        pictures[picture->id()] = {t, picture};
        return t;
    }

    void DropDeadPictures() {
        // Frees the textures of pictures that nobody holds any more. Draw calls this on every
        // 120th frame, so a texture can outlive its picture for a short while.
        for (auto it = pictures.begin(); it != pictures.end();) {
            if (it->second.picture.expired()) {
                glDeleteTextures(1, &it->second.texture);
                it = pictures.erase(it);
            } else {
                ++it;
            }
        }
    }

    void UpdateAtlas(const GlyphAtlas& atlas) {
        if (atlas.width() <= 0 || atlas.height() <= 0) return;
        // The version number is the test for changes: while it stays the same, text costs no
        // upload.
        if (atlasTexture && atlas.version() == atlasVersion) return;
        if (!atlasTexture) glGenTextures(1, &atlasTexture);
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        // The atlas has one byte per pixel. Under GL's default alignment of 4, a row whose width
        // is not a multiple of 4 would be read with padding, and the glyphs would come out skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A new size needs new storage, while an equal size is overwritten in place. A texture
        // created just above takes this branch too, since atlasW and atlasH start at 0.
        if (atlas.width() != atlasW || atlas.height() != atlasH) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels().data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            atlasW = atlas.width();
            atlasH = atlas.height();
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlasW, atlasH, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels().data());
        }
        atlasVersion = atlas.version();
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<Renderer> Renderer::Create(std::string* error) {
    // A GL context must be current. On each early return below, r is destroyed and its destructor
    // frees whatever had been built so far.
    std::unique_ptr<Renderer> r(new Renderer());
    Impl& m = *r->impl_;
    // The plainest and the fullest mesh programs are built now, so a driver that cannot take
    // the shaders is found at start-up rather than in the middle of a level.
    MeshVariant full;
    full.textured = true;
    full.shadow = 2;
    full.spots = 1;
    full.points = 1;
    full.dirs = 1;
    full.fogMode = 2;
    // Variants for models and skinned figures are not among these; they are compiled when first
    // drawn. The && and || chain stops at the first failure, so error keeps that message.
    if (!m.MeshProgram(MeshVariant{}, error) || !m.MeshProgram(full, error) || !m.ParticleProgram(2, true, error)) return nullptr;
    m.depthProgram = Link(shaders::kDepthVert, shaders::kDepthFrag, "shadow", error);
    // Tried only if the shadow program linked, so the single test below covers both programs and
    // error still describes the first failure.
    m.uiProgram = m.depthProgram ? Link(shaders::kUiVert, shaders::kUiFrag, "interface", error) : 0;
    if (!m.uiProgram) return nullptr;
    m.depthModel = glGetUniformLocation(m.depthProgram, "uModel");
    m.depthViewProj = glGetUniformLocation(m.depthProgram, "uLightViewProj");
    m.uiScreen = glGetUniformLocation(m.uiProgram, "uScreen");
    m.uiTex = glGetUniformLocation(m.uiProgram, "uTex");
    m.uiCoverage = glGetUniformLocation(m.uiProgram, "uCoverage");
    m.uiDepth = glGetUniformLocation(m.uiProgram, "uDepth");

    // Kinds 1 to 3 have a pattern. Kind 0 has none and shares the white texture, which is assigned
    // further down.
    for (int k = 1; k < 4; ++k) {
        const auto pixels = MakeProceduralTexture(static_cast<TextureKind>(k), 256);
        m.patternTextures[k] = m.MakeTexture(256, 256, pixels.data(), true, true);
    }
    const uint8_t white[4] = {255, 255, 255, 255};
    m.whiteTexture = m.MakeTexture(1, 1, white, false, false);
    // As a normal map, 128, 128, 255 decodes to about (0, 0, 1), a normal that points straight out
    // of the surface and so leaves it unbent.
    const uint8_t flat[4] = {128, 128, 255, 255};
    m.flatNormalTexture = m.MakeTexture(1, 1, flat, false, false);
    m.patternTextures[0] = m.whiteTexture;

    glGenVertexArrays(1, &m.particleVao);
    glBindVertexArray(m.particleVao);
    glGenBuffers(1, &m.particleVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
    // Ten floats per vertex: position at byte 0, uv and shape at byte 12, colour and alpha at byte
    // 24. ParticlePass writes its vertices in this order, so the two must change together.
    const GLsizei pstride = 10 * sizeof(float);
    glEnableVertexAttribArray(0);
    // The vertex array remembers which buffer was bound at this call. ParticlePass can therefore
    // refill particleVbo without declaring the attributes again.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, pstride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, pstride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, pstride, reinterpret_cast<void*>(6 * sizeof(float)));

    glGenVertexArrays(1, &m.uiVao);
    glBindVertexArray(m.uiVao);
    glGenBuffers(1, &m.uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    const GLsizei ustride = sizeof(UIVertex);
    static_assert(sizeof(UIVertex) == 8 * sizeof(float), "UIVertex is two vectors and a colour");
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, ustride, reinterpret_cast<void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ustride, reinterpret_cast<void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ustride, reinterpret_cast<void*>(offsetof(UIVertex, color)));
    glBindVertexArray(0);

    m.EnsureShadowTarget();
    // GL keeps an error flag until it is read, so one test here covers the set-up calls above.
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        if (error) *error = "the renderer's GL setup failed (GL error " + std::to_string(err) + ")";
        return nullptr;
    }
    return r;
}

Renderer::~Renderer() {
    // The GL context must still be current here. RenderSystem::CloseWindow takes care of that by
    // destroying the renderer before the window.
    Impl& m = *impl_;
    for (auto& [k, g] : m.meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }
    for (auto& [k, p] : m.pictures) glDeleteTextures(1, &p.texture);
    // Starts at 1 because slot 0 is whiteTexture, which has its own delete below.
    for (int k = 1; k < 4; ++k) glDeleteTextures(1, &m.patternTextures[k]);
    if (m.whiteTexture) glDeleteTextures(1, &m.whiteTexture);
    if (m.atlasTexture) glDeleteTextures(1, &m.atlasTexture);
    if (m.shadowTexture) glDeleteTextures(1, &m.shadowTexture);
    if (m.shadowFbo) glDeleteFramebuffers(1, &m.shadowFbo);
    m.DeletePostTarget();
    for (auto& [k, g] : m.modelMeshes) m.FreeMesh(g.mesh);
    for (auto& [k, t] : m.modelTextures) glDeleteTextures(1, &t.texture);
    if (m.flatNormalTexture) glDeleteTextures(1, &m.flatNormalTexture);
    for (GLuint p : m.postPrograms)
        if (p) glDeleteProgram(p);
    if (m.postVao) glDeleteVertexArrays(1, &m.postVao);
    const GLuint vaos[2] = {m.particleVao, m.uiVao};
    // GL ignores zero names in delete calls, so a renderer that Create gave up on half-way can be
    // destroyed by the same code.
    glDeleteVertexArrays(2, vaos);
    const GLuint bufs[2] = {m.particleVbo, m.uiVbo};
    glDeleteBuffers(2, bufs);
    for (auto& [k, p] : m.meshPrograms) glDeleteProgram(p.id);
    for (auto& [k, p] : m.particlePrograms) glDeleteProgram(p.id);
    if (m.depthProgram) glDeleteProgram(m.depthProgram);
    if (m.uiProgram) glDeleteProgram(m.uiProgram);
}

// Only records the size, limited to 64 to 4096. The texture is rebuilt in the next frame that has
// a light casting shadows.
void Renderer::SetShadowMapSize(int texels) { impl_->wantedShadowSize = Mathf::Clamp(texels, 64, 4096); }

void Renderer::Impl::Gather(const Camera& camera, int width, int height, uint64_t frame, FrameData& f, RenderStats& stats) {
    f.width = width;
    f.height = height;
    f.nearClip = camera.nearClipPlane;
    // Draw has already raised both sizes to at least 1, so this does not divide by zero.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The camera matrix is on the right, so a world point goes into camera space first and is
    // projected second.
    f.viewProj = camera.projectionMatrix(aspect) * camera.worldToCameraMatrix();
    f.frustum = FrustumOf(f.viewProj);
    const Transform* camT = camera.transform();
    f.camPos = camT->position();
    f.camForward = camT->forward();
    f.camRot = camT->rotation();

    // gather what the world holds
    f.firstPersonLayers = camera.firstPersonLayers;
    World::Current().VisitLoadedObjects([&](GameObject* go) {
        if (!go->activeInHierarchy()) return true;
        for (Component* c : go->components()) {
            if (!c->enabled()) continue;
            // The else chain puts a component into one list at most, at the first type that
            // matches. If one of these classes came to derive from another, the order of the tests
            // would matter.
            if (auto* r = dynamic_cast<const MeshRenderer*>(c)) (OnLayers(r, f.firstPersonLayers) ? f.firstPerson : f.renderers).push_back(r);
            else if (auto* mr = dynamic_cast<const ModelRenderer*>(c)) (OnLayers(mr, f.firstPersonLayers) ? f.firstPersonModels : f.models).push_back(mr);
            else if (auto* sr = dynamic_cast<const SkinnedModelRenderer*>(c)) (OnLayers(sr, f.firstPersonLayers) ? f.firstPersonSkinned : f.skinned).push_back(sr);
            else if (auto* l = dynamic_cast<const Light*>(c)) f.lights.push_back(l);
            else if (auto* p = dynamic_cast<const ParticleEffect*>(c)) f.effects.push_back(p);
        }
        return true;
    });
    const RenderSettings* settings = RenderSettings::Active();
    f.fu.viewProj = f.viewProj;
    f.fu.camPos = f.camPos;
    // Colours are squared here once, so the shaders get linear values. Without settings, an
    // ambient of 0.05 becomes 0.0025.
    f.fu.ambient = Linear(settings ? settings->ambientLight : Color(0.05f, 0.05f, 0.06f));
    f.fu.fogColor = settings ? Linear(settings->fogColor) : Vector3();
    // The number follows the order of the FogMode enum and ends up in the FOG_MODE define, so
    // reordering the enum would select different shader code.
    f.fogMode = settings && settings->fog ? static_cast<int>(settings->fogMode) : -1;
    if (settings) {
        f.fu.fog[1] = std::max(settings->fogDensity, 0.0f);
        f.fu.fog[2] = settings->fogStartDistance;
        f.fu.fog[3] = settings->fogEndDistance;
        f.fu.scatter = std::max(settings->fogScattering, 0.0f) * 0.012f;
    }
    f.fu.screen[0] = 1.0f / static_cast<float>(width);
    f.fu.screen[1] = 1.0f / static_cast<float>(height);
    f.fu.screen[2] = aspect;
    // Runs through 0, 13, 26 and so on up to 1248, then repeats after 97 frames. The wrap keeps
    // the value small, so it does not lose float precision in a long session.
    f.fu.screen[3] = static_cast<float>(frame % 97) * 13.0f;
    const PostEffectSettings& effects = PostEffects::Settings();
    f.fu.post[0] = effects.vignette ? 1.0f : 0.0f;
    f.fu.post[1] = effects.filmGrain ? 1.0f : 0.0f;

    // choose the f.lights: the shadow caster first, then by how close their reach comes
    for (const Light* l : f.lights) {
        // Lights that give nothing are dropped before the count, so they do not take one of the
        // few shader slots.
        if (l->intensity <= 0) continue;
        Vector3 p = l->transform()->position();
        if (l->type == LightType::Directional) {
            // A directional light has no position that matters and no range, so it skips the
            // distance and frustum tests.
            f.dirs.push_back({l, 0, p});
            continue;
        }
        // A light in the viewer's hands shines from the eye's plane at the furthest: the
        // body keeps the eye off the walls, not the hands.
        if (OnLayers(l, f.firstPersonLayers)) p -= f.camForward * std::max(0.0f, Vector3::Dot(p - f.camPos, f.camForward));
        // A light whose reach lies wholly outside the view cannot light anything on screen, so it
        // neither takes a slot nor casts the shadow.
        if (l->range <= 0 || !Visible(f.frustum, Bounds(p, Vector3(2, 2, 2) * l->range))) continue;
        // A light 10 away with range 12 scores -2 and goes before one that is 5 away with range 3,
        // which scores 2.
        const float score = Vector3::Distance(p, f.camPos) - l->range;
        if (l->type == LightType::Spot) {
            f.spots.push_back({l, score, p});
            // The strongest spot that casts shadows gets the one shadow map. The strict comparison
            // keeps the first of two equally strong lights.
            if (l->shadows != LightShadows::None && (!f.shadowLight || l->intensity > f.shadowLight->intensity)) {
                f.shadowLight = l;
                // The shifted position is kept, so the shadow map is drawn from the same point the
                // light shines from.
                f.shadowOrigin = p;
            }
        } else {
            f.points.push_back({l, score, p});
        }
    }
    // The lowest score puts the shadow caster at index 0 of the spot arrays, and so it also
    // survives the cut to kMaxSpots.
    for (LightPick& s : f.spots)
        if (s.light == f.shadowLight) s.score = -1e30f;
    auto byScore = [](const LightPick& a, const LightPick& b) { return a.score < b.score; };
    // A stable sort keeps lights of equal score in the order they were visited, so two of them at
    // the cut do not trade places without cause.
    std::stable_sort(f.spots.begin(), f.spots.end(), byScore);
    std::stable_sort(f.points.begin(), f.points.end(), byScore);
    if (f.dirs.size() > static_cast<size_t>(kMaxDirs)) f.dirs.resize(kMaxDirs);
    if (f.spots.size() > static_cast<size_t>(kMaxSpots)) f.spots.resize(kMaxSpots);
    // Points get what directional and spot lights leave of kMaxLights, and at most kMaxPoints. The
    // inner min keeps the unsigned subtraction from wrapping round when the total is already used
    // up.
    const size_t room = static_cast<size_t>(kMaxLights) - std::min<size_t>(kMaxLights, f.dirs.size() + f.spots.size());
    if (f.points.size() > std::min(room, static_cast<size_t>(kMaxPoints))) f.points.resize(std::min(room, static_cast<size_t>(kMaxPoints)));
    stats.lights = static_cast<int>(f.spots.size() + f.points.size() + f.dirs.size());
    for (const LightPick& s : f.spots) {
        const Light& l = *s.light;
        const Vector3 p = s.origin, d = l.transform()->forward(), c = Linear(l.color) * l.intensity;
        // Stores the cosine of half the cone angle, ready to be compared with a dot product of
        // directions. A 60 degree spot gives cos 30, about 0.866.
        const float outer = std::cos(Mathf::Clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad);
        // For spot angles from 1 to 179 the inner cone stays at least half a degree narrower than
        // the outer. The two cosines then differ, and the falloff between them has some width.
        const float inner = std::cos(Mathf::Clamp(l.innerSpotAngle, 0.0f, l.spotAngle - 0.5f) * 0.5f * Mathf::Deg2Rad);
        // The fourth float of each group carries a scalar: range here, then the outer and the
        // inner cosine. A spot therefore fits into three four-float uniforms.
        f.fu.spotPos.insert(f.fu.spotPos.end(), {p.x, p.y, p.z, l.range});
        f.fu.spotDir.insert(f.fu.spotDir.end(), {d.x, d.y, d.z, outer});
        f.fu.spotColor.insert(f.fu.spotColor.end(), {c.x, c.y, c.z, inner});
    }
    for (const LightPick& s : f.points) {
        const Light& l = *s.light;
        const Vector3 p = s.origin, c = Linear(l.color) * l.intensity;
        f.fu.pointPos.insert(f.fu.pointPos.end(), {p.x, p.y, p.z, l.range});
        f.fu.pointColor.insert(f.fu.pointColor.end(), {c.x, c.y, c.z});
    }
    for (const LightPick& s : f.dirs) {
        const Light& l = *s.light;
        const Vector3 d = l.transform()->forward(), c = Linear(l.color) * l.intensity;
        f.fu.dirDir.insert(f.fu.dirDir.end(), {d.x, d.y, d.z});
        f.fu.dirColor.insert(f.fu.dirColor.end(), {c.x, c.y, c.z});
    }
}

void Renderer::Impl::ShadowPass(FrameData& f, RenderStats& stats) {
    // the shadow map
    if (f.shadowLight) {
        // Without a casting light this pass does nothing: shadowMode stays 0, and the meshes get
        // the variants without shadow code.
        EnsureShadowTarget();
        const Transform* lt = f.shadowLight->transform();
        // Built from position and rotation alone, so scale on the light's object or its parents
        // does not distort the shadow view.
        const Matrix4x4 lightView = (Matrix4x4::Translate(f.shadowOrigin) * Matrix4x4::Rotate(lt->rotation())).inverse();
        // Four degrees wider than the cone, which leaves a margin of 2 on each side for filtering
        // at the edge: 60 becomes 64. Above 166 the limit of 170 takes over.
        const float fov = Mathf::Clamp(f.shadowLight->spotAngle + 4.0f, 2.0f, 170.0f);
        // The far plane sits at the light's range. What lies beyond it is not lit anyway, and a
        // nearer far plane leaves more depth precision.
        f.fu.shadowMatrix = Matrix4x4::Perspective(fov, 1.0f, 0.05f, std::max(f.shadowLight->range, 0.1f)) * lightView;
        f.fu.shadow[0] = 1.0f / static_cast<float>(shadowSize);
        f.fu.shadow[1] = Mathf::Clamp01(f.shadowLight->shadowStrength);
        // Casters are culled against the light's view rather than the camera's, since an object
        // off screen can still throw a shadow into the picture.
        const Frustum lightFrustum = FrustumOf(f.fu.shadowMatrix);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Both sides of a triangle are drawn, so open or thin shapes cast a shadow whichever way
        // they face the light.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth slightly away from the light. Without it, rounding would make
        // lit surfaces shadow themselves in stripes.
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depthProgram);
        SetMatrix(depthViewProj, f.fu.shadowMatrix);
        for (const MeshRenderer* r : f.renderers) {
            // The map stores one depth per texel and cannot hold a partial shadow, so shapes less
            // than half opaque cast none.
            if (!r->castShadows || r->material.color.a < 0.5f) continue;
            if (!Visible(lightFrustum, r->worldBounds())) continue;
            GpuMesh* g = Upload(*r);
            if (!g) continue;
            SetMatrix(depthModel, r->transform()->localToWorldMatrix());
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.drawCalls;
            ++stats.shadowCasters;
        }
        for (const ModelRenderer* r : f.models) {
            if (!r->castShadows || !Visible(lightFrustum, r->worldBounds())) continue;
            const Matrix4x4 world = r->transform()->localToWorldMatrix();
            for (const ModelRenderer::Piece& piece : r->Pieces()) {
                GpuMesh* g = UploadModel(r->model.shared(), *piece.primitive);
                // A piece's matrix is relative to its model, so the model's world matrix goes on
                // the left.
                SetMatrix(depthModel, world * piece.local);
                glBindVertexArray(g->vao);
                glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
                ++stats.drawCalls;
            }
            ++stats.shadowCasters;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        // The world may be going into the effect texture this frame, so the target is targetFbo
        // and not simply the screen. The viewport has to be reset too, as it was set to the size
        // of the shadow map.
        glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
        glViewport(0, 0, f.width, f.height);
        // Written only once the map is drawn. MeshPass turns it into the SHADOW define for meshes
        // that receive shadows.
        f.shadowMode = f.shadowLight->shadows == LightShadows::Soft ? 2 : 1;
        stats.shadowMap = true;
    }
}

void Renderer::Impl::MeshPass(FrameData& f, bool post, RenderStats& stats) {
    // solid meshes, then see-through ones back to front
    MeshVariant base;
    // The counts are taken after Gather's cuts, so they match the lengths of the uniform arrays.
    // These values are the same for the whole frame; each draw then adds its own texture, shadow
    // and model flags.
    base.spots = static_cast<int>(f.spots.size());
    base.points = static_cast<int>(f.points.size());
    base.dirs = static_cast<int>(f.dirs.size());
    base.fogMode = f.fogMode;
    base.post = post;
    std::vector<DrawItem> solid, clear, handsSolid, handsClear;
    // The parameters hide the outer lists of the same names, so one lambda can fill either the
    // world's lists or the hands' lists.
    auto collect = [&](const MeshRenderer* r, std::vector<DrawItem>& solid, std::vector<DrawItem>& clear) {
        const Bounds b = r->worldBounds();
        if (!Visible(f.frustum, b)) {
            ++stats.meshesCulled;
            return;
        }
        GpuMesh* g = Upload(*r);
        if (!g) return;
        MeshVariant v = base;
        const int kind = static_cast<int>(r->material.texture);
        // A pattern with no strength selects the untextured variant, which spares the texture
        // lookup.
        v.textured = kind > 0 && kind < 4 && r->material.textureStrength > 0;
        v.shadow = r->receiveShadows ? f.shadowMode : 0;
        Program* program = MeshProgram(v);
        if (!program) return;
        // The fields left out stay null, which marks this as a plain shape. The distance is
        // measured to the centre of the box, so sorting goes by object and not by triangle.
        DrawItem item{r, g, r->transform()->localToWorldMatrix(), Vector3::Distance(b.center, f.camPos), program};
        (r->material.color.a < 0.999f ? clear : solid).push_back(item);
    };
    for (const MeshRenderer* r : f.renderers) collect(r, solid, clear);
    for (const MeshRenderer* r : f.firstPerson) collect(r, handsSolid, handsClear);
    auto collectModel = [&](const ModelRenderer* r, std::vector<DrawItem>& solid, std::vector<DrawItem>& clear) {
        const Bounds b = r->worldBounds();
        if (!Visible(f.frustum, b)) {
            ++stats.meshesCulled;
            return;
        }
        MeshVariant v = base;
        v.model = true;
        v.shadow = r->receiveShadows ? f.shadowMode : 0;
        Program* program = MeshProgram(v);
        if (!program) return;
        const Matrix4x4 world = r->transform()->localToWorldMatrix();
        const float distance = Vector3::Distance(b.center, f.camPos);
        for (const ModelRenderer::Piece& piece : r->Pieces()) {
            GpuMesh* g = UploadModel(r->model.shared(), *piece.primitive);
            // An index outside the list counts as not blended, in line with the opaque grey that
            // DrawModelPrimitive falls back to.
            const int mi = piece.primitive->material;
            const bool blend = mi >= 0 && mi < static_cast<int>(r->model->materials.size()) &&
                               r->model->materials[static_cast<size_t>(mi)].alphaMode == ModelAlphaMode::Blend;
            DrawItem item{nullptr, g, world * piece.local, distance, program, r, piece.primitive};
            (blend || r->color.a < 0.999f ? clear : solid).push_back(item);
        }
    };
    for (const ModelRenderer* r : f.models) collectModel(r, solid, clear);
    for (const ModelRenderer* r : f.firstPersonModels) collectModel(r, handsSolid, handsClear);
    auto collectSkinned = [&](const SkinnedModelRenderer* r, std::vector<DrawItem>& solid) {
        auto bones = std::make_shared<std::vector<Matrix4x4>>();
        // If the figure has no bone matrices to give, it is left out of the frame altogether.
        if (!r->BoneMatrices(*bones)) return;
        const Matrix4x4 world = r->transform()->localToWorldMatrix();
        // Culled by a generous box around the figure's root: bones move the mesh about.
        const Vector3 centre = world.MultiplyPoint3x4(Vector3(0, 1, 0));
        if (!Visible(f.frustum, Bounds(centre, Vector3(3, 3, 3)))) {
            ++stats.meshesCulled;
            return;
        }
        MeshVariant v = base;
        v.model = true;
        v.skinned = true;
        v.shadow = r->receiveShadows ? f.shadowMode : 0;
        Program* program = MeshProgram(v);
        if (!program) return;
        for (const ModelPrimitive* prim : r->SkinnedPrimitives()) {
            DrawItem item{nullptr, UploadModel(r->model.shared(), *prim), world, Vector3::Distance(centre, f.camPos), program, nullptr, prim};
            item.skinnedRenderer = r;
            // The primitives of one figure share this array, so the matrices are computed once and
            // live until the last item that uses them is gone.
            item.bones = bones;
            solid.push_back(item);
        }
    };
    for (const SkinnedModelRenderer* r : f.skinned) collectSkinned(r, solid);
    for (const SkinnedModelRenderer* r : f.firstPersonSkinned) collectSkinned(r, handsSolid);
    // Solid ones grouped by program, near to far within a group (the depth test then skips
    // hidden pixels); see-through ones far to near.
    auto sortItems = [](std::vector<DrawItem>& solid, std::vector<DrawItem>& clear) {
        std::sort(solid.begin(), solid.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.program != b.program ? a.program->id < b.program->id : a.distance < b.distance;
        });
        std::sort(clear.begin(), clear.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    };
    sortItems(solid, clear);
    sortItems(handsSolid, handsClear);

    // The shadow pass leaves culling off and a different depth test behind, so the state these
    // draws depend on is set again in full.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // faces wound clockwise seen from outside, in this left-handed world
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    // Bound once for the pass, as the draws below change units 0 and 2 to 4 but not this one. The
    // texture exists from Create on, so this is a real texture even without a shadow light.
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glActiveTexture(GL_TEXTURE0);
    auto drawItems = [&](const std::vector<DrawItem>& items) {
        for (const DrawItem& it : items) {
            Program& p = *it.program;
            // Must come before the uniforms below, because glUniform calls act on the program that
            // Prepare binds.
            Prepare(p, f.fu);
            SetMatrix(p.Loc("uModel"), it.model);
            const auto nm = NormalMatrix(it.model);
            glUniformMatrix3fv(p.Loc("uNormalMatrix"), 1, GL_FALSE, nm.data());
            if (it.primitive) {
                if (it.bones) {
                    // Lays the matrices end to end, 16 floats each. The count sent is capped at
                    // kMaxSkinJoints, the same limit that UploadModel applies to joint numbers.
                    std::vector<float> flat;
                    flat.reserve(it.bones->size() * 16);
                    for (const Matrix4x4& b : *it.bones) flat.insert(flat.end(), b.data(), b.data() + 16);
                    glUniformMatrix4fv(p.Loc("uBones"), static_cast<GLsizei>(std::min<size_t>(it.bones->size(), kMaxSkinJoints)), GL_FALSE, flat.data());
                }
                DrawModelPrimitive(p, it.modelRenderer ? it.modelRenderer->model.shared() : it.skinnedRenderer->model.shared(),
                                   it.modelRenderer ? it.modelRenderer->color : it.skinnedRenderer->color, *it.primitive);
                glBindVertexArray(it.mesh->vao);
                glDrawElements(GL_TRIANGLES, it.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
                // Undoes what DrawModelPrimitive does for double-sided materials; for the others
                // it changes nothing.
                glEnable(GL_CULL_FACE);
                ++stats.drawCalls;
                ++stats.meshesDrawn;
                stats.triangles += it.mesh->indexCount / 3;
                continue;
            }
            const Material& mat = it.renderer->material;
            const Vector3 albedo = Linear(mat.color), emission = Linear(mat.emissionColor);
            glUniform3f(p.Loc("uAlbedo"), albedo.x, albedo.y, albedo.z);
            glUniform1f(p.Loc("uAlpha"), Mathf::Clamp01(mat.color.a));
            glUniform3f(p.Loc("uEmission"), emission.x, emission.y, emission.z);
            const float smooth = Mathf::Clamp01(mat.smoothness);
            // Smoothness 0 gives 2 and 0.04, 0.5 gives 64 and 0.165, and 1 gives 2048 and 0.54.
            // Model primitives pass the values for smoothness 0.
            glUniform2f(p.Loc("uShine"), std::exp2(10.0f * smooth + 1.0f), 0.04f + 0.5f * smooth * smooth);
            const int kind = static_cast<int>(mat.texture);
            // Other kinds use a variant without pattern code, so nothing needs to be bound for
            // them.
            if (kind > 0 && kind < 4) {
                glBindTexture(GL_TEXTURE_2D, patternTextures[kind]);
                glUniform2f(p.Loc("uTiling"), mat.tiling.x, mat.tiling.y);
                glUniform1f(p.Loc("uTexStrength"), Mathf::Clamp01(mat.textureStrength));
            }
            glBindVertexArray(it.mesh->vao);
            glDrawElements(GL_TRIANGLES, it.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.drawCalls;
            ++stats.meshesDrawn;
            stats.triangles += it.mesh->indexCount / 3;
        }
    };
    auto drawPass = [&](const std::vector<DrawItem>& solid, const std::vector<DrawItem>& clear) {
        // Solid meshes go first, so that their depth hides the see-through surfaces behind them.
        drawItems(solid);
        if (!clear.empty()) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // See-through surfaces are tested against the depth buffer but do not write to it.
            // Otherwise one pane could cut a hole in another where the order by centre distance is
            // wrong for part of them.
            glDepthMask(GL_FALSE);
            drawItems(clear);
            // Must be on again for the next solid meshes, and because glClear leaves the depth
            // buffer alone while the mask is off.
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
    };
    // The hands first, in their own sliver of depth: nothing of the world can cover them.
    if (!handsSolid.empty() || !handsClear.empty()) {
        glDepthRange(0.0, kFirstPersonDepth);
        drawPass(handsSolid, handsClear);
    }
    // Stays in force after this pass, so particles and world-space canvases are compared with the
    // walls in the same range. Draw sets it back at the end.
    glDepthRange(kFirstPersonDepth, 1.0);
    drawPass(solid, clear);
}

void Renderer::Impl::ParticlePass(const FrameData& f, bool post, RenderStats& stats) {
    // particles: lit on the CPU by the chosen f.lights (no shadows), two blend passes
    const Vector3 right = f.camRot * Vector3::right(), up = f.camRot * Vector3::up(), forward = f.camRot * Vector3::forward();
    // These are the lights that Gather chose for the shaders, so particles and meshes are lit by
    // the same set.
    std::vector<const Light*> used;
    for (auto* list : {&f.spots, &f.points, &f.dirs})
        for (const LightPick& s : *list) used.push_back(s.light);
    auto lightAt = [&](Vector3 p) {
        Vector3 c = f.fu.ambient;
        for (const Light* l : used) {
            const float v = l->Illuminance(p);
            if (v > 0) c += Linear(l->color) * v;
        }
        return c;
    };
    std::vector<float> alphaVerts, addVerts;
    // Writes two triangles, a-b-c and a-c-d, as six vertices of ten floats. The order of the
    // floats must match the attribute layout made in Create.
    auto quad = [](std::vector<float>& out, Vector3 a, Vector3 b, Vector3 c, Vector3 d, float shape, Vector3 rgb, float alpha) {
        const Vector3 pts[6] = {a, b, c, a, c, d};
        const float uvs[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
        for (int i = 0; i < 6; ++i)
            out.insert(out.end(), {pts[i].x, pts[i].y, pts[i].z, uvs[i][0], uvs[i][1], shape, rgb.x, rgb.y, rgb.z, alpha});
    };
    for (const ParticleEffect* e : f.effects) {
        const Vector3 base = Linear(e->color);
        for (const Particle& p : e->particles()) {
            // Skips particles behind the eye or closer than the near plane, before any lighting is
            // computed for them.
            if (Vector3::Dot(p.position - f.camPos, forward) < f.nearClip) continue;
            // 0 at birth and 1 at the end of its life; the sizes and fades below are driven by it.
            const float life = Mathf::Clamp01(p.age / p.lifetime);
            ++stats.particles;
            switch (e->kind) {
                case ParticleKind::Rain: {
                    // A streak along the fall, as the eye sees fast drops.
                    const Vector3 tail = p.position - p.velocity * 0.035f;
                    const Vector3 axis = (p.position - tail).normalized();
                    // The side is perpendicular to both the streak and the line to the eye, so the
                    // ribbon turns its broad face to the camera.
                    Vector3 side = Vector3::Cross(axis, (f.camPos - p.position).normalized()).normalized() * (p.size * 0.5f);
                    // When the eye looks straight along the streak, the cross product vanishes.
                    // The camera's right then gives the ribbon a width.
                    if (side.sqrMagnitude() == 0) side = right * (p.size * 0.5f);
                    const Vector3 rgb = Vector3::Scale(base, lightAt(p.position)) * 0.8f;
                    quad(addVerts, tail - side, p.position - side, p.position + side, tail + side, 1.0f, rgb, 1.0f);
                    break;
                }
                case ParticleKind::Smoke:
                case ParticleKind::BloodSplash: {
                    const bool smoke = e->kind == ParticleKind::Smoke;
                    // Smoke grows from 1 to 3 times its size over its life, while a splash shrinks
                    // to 0.6.
                    const float s = p.size * (smoke ? 1.0f + 2.0f * life : 1.0f - 0.4f * life);
                    // Smoke fades in over the first fifth of its life and then out: at 0.2 it is 1
                    // x 0.8 x 0.45 = 0.36. A splash starts at 0.9 and is still 0.675 at half its
                    // life.
                    const float fade = smoke ? std::min(life * 5.0f, 1.0f) * (1.0f - life) * 0.45f : (1.0f - life * life) * 0.9f;
                    const Vector3 rgb = Vector3::Scale(base, lightAt(p.position));
                    const Vector3 r = right * s, u = up * s;
                    quad(alphaVerts, p.position - r - u, p.position - r + u, p.position + r + u, p.position + r - u, 0.0f, rgb,
                         fade * e->color.a);
                    break;
                }
                case ParticleKind::MuzzleFlash:
                case ParticleKind::Flicker: {
                    float glow = 1.0f - life;
                    if (e->kind == ParticleKind::Flicker) {
                        // The seed changes both the speed and the phase, so particles with
                        // different seeds do not blink in step. Below the threshold the glow drops
                        // to 15 percent instead of going out.
                        const float blink = std::sin(p.age * (25.0f + 20.0f * p.seed) + p.seed * 40.0f);
                        glow *= blink > 0.2f ? 1.0f : 0.15f;
                    }
                    const float s = p.size * (e->kind == ParticleKind::MuzzleFlash ? 1.0f + life : 1.0f);
                    // These particles shine by themselves, so the scene's lights are not
                    // consulted, and at birth the colour is three times the base. Opacity is
                    // folded into the colour here, and the quad's own alpha is 1.
                    const Vector3 rgb = base * (glow * 3.0f * e->color.a);
                    const Vector3 r = right * s, u = up * s;
                    quad(addVerts, p.position - r - u, p.position - r + u, p.position + r + u, p.position + r - u, 0.0f, rgb, 1.0f);
                    break;
                }
            }
        }
    }
    if (!alphaVerts.empty() || !addVerts.empty()) {
        if (Program* pp = ParticleProgram(f.fogMode, post)) {
            Prepare(*pp, f.fu);
            glBindVertexArray(particleVao);
            glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
            glEnable(GL_BLEND);
            // The depth test is still on from MeshPass, so walls hide particles, while particles
            // write no depth and cannot cut each other out.
            glDepthMask(GL_FALSE);
            // Streaks can face either way, and with culling on some of them would vanish.
            glDisable(GL_CULL_FACE);
            auto pass = [&](const std::vector<float>& verts, bool additive) {
                if (verts.empty()) return;
                glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
                glUniform1i(pp->Loc("uAdditive"), additive ? 1 : 0);
                // Both passes use the same buffer. Giving it new storage each time lets the driver
                // keep the old contents for a draw that has not finished.
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 10));
                ++stats.drawCalls;
            };
            // Blended particles go before the additive ones, so smoke does not dim the glows that
            // are added on top.
            pass(alphaVerts, false);
            pass(addVerts, true);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
    }
}

void Renderer::Impl::ScreenEffectPass(int width, int height, bool fromTexture, float flash, float fringe, RenderStats& stats) {
    // The variant that reads the world's texture is needed only when the world was drawn there.
    // Otherwise the flash alone is laid over what is already on the screen.
    const GLuint program = PostProgram(fromTexture);
    // Comes before the program test, so that the overlays that follow go to the screen in either
    // case.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    if (!program) return;
    // The core profile does not draw without a vertex array bound, so an empty one is needed even
    // though there are no attributes.
    if (!postVao) glGenVertexArrays(1, &postVao);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "uSize"), static_cast<float>(width), static_cast<float>(height));
    glUniform1f(glGetUniformLocation(program, "uFlash"), flash);
    glUniform1f(glGetUniformLocation(program, "uFringe"), fringe);
    if (fromTexture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, postColor);
        glUniform1i(glGetUniformLocation(program, "uScene"), 0);
        // The texture holds the whole picture, so the result replaces the screen instead of being
        // mixed with it.
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        // The colour is mixed by the flash's alpha, while the factors zero and one leave the alpha
        // already on the screen as it is.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    }
    glBindVertexArray(postVao);
    // No vertex data is supplied, so the vertex shader has to make up the three corners itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDisable(GL_BLEND);
}

// Draw calls this twice with the same list: once for world-space canvases before the screen
// effects, once for overlays after them. f is null when no world is drawn, and world-space
// canvases are then skipped.
void Renderer::Impl::InterfacePass(const UIDrawList& ui, const FrameData* f, int width, int height, bool worldSpace, RenderStats& stats) {
    // the interface, back to front, batched while the texture stays the same
    if (!ui.canvases.empty()) {
        glUseProgram(uiProgram);
        glUniform2f(uiScreen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(uiTex, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glEnable(GL_BLEND);
        // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 x 0.5 =
        // 0.75. With the colour's factors it would stay at 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (ui.atlas) UpdateAtlas(*ui.atlas);
        // The interface is laid out for the screen size it was given; stretch it to ours.
        const float sx = ui.screenWidth > 0 ? static_cast<float>(width) / static_cast<float>(ui.screenWidth) : 1.0f;
        // A list laid out for 1280 x 720 and drawn at 1920 x 1080 is scaled by 1.5 both ways. A
        // layout size of 0 leaves positions as they are.
        const float sy = ui.screenHeight > 0 ? static_cast<float>(height) / static_cast<float>(ui.screenHeight) : 1.0f;
        GLuint batchTexture = 0;
        int batchCoverage = 0;
        // Sends the gathered vertices as one draw call and empties the list. Positions are scaled
        // here, once per vertex, so until then they are in layout units.
        auto flush = [&]() {
            if (uiVerts.empty()) return;
            if (sx != 1.0f || sy != 1.0f)
                for (UIVertex& v : uiVerts) v.position = Vector2(v.position.x * sx, v.position.y * sy);
            glBindTexture(GL_TEXTURE_2D, batchTexture);
            glUniform1i(uiCoverage, batchCoverage);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts.size() * sizeof(UIVertex)), uiVerts.data(), GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVerts.size()));
            ++stats.drawCalls;
            stats.uiTriangles += static_cast<int>(uiVerts.size() / 3);
            uiVerts.clear();
        };
        auto use = [&](GLuint texture, int coverage) {
            // A change of texture or mode first draws what has been gathered, which keeps the
            // back-to-front order. The first call of a canvas finds the list empty and flushes
            // nothing.
            if (texture == batchTexture && coverage == batchCoverage) return;
            flush();
            batchTexture = texture;
            batchCoverage = coverage;
        };
        for (const UICanvasBatch& batch : ui.canvases) {
            if (batch.commands.empty() || batch.worldSpace != worldSpace) continue;
            flush();
            // A world-space canvas sits at its pivot's depth: walls in front of it hide it.
            float depth = 0;
            if (batch.worldSpace) {
                if (!f) continue;
                const Vector3 a = batch.worldAnchor;
                // Rows 2 and 3 of the matrix give the clip-space z and w of the anchor; x and y
                // are not needed, as the vertices already have screen positions.
                const float cz = f->viewProj(2, 0) * a.x + f->viewProj(2, 1) * a.y + f->viewProj(2, 2) * a.z + f->viewProj(2, 3);
                const float cw = f->viewProj(3, 0) * a.x + f->viewProj(3, 1) * a.y + f->viewProj(3, 2) * a.z + f->viewProj(3, 3);
                // An anchor with w at or below 0 is not in front of the eye, and dividing by w
                // would give it a meaningless depth.
                if (cw <= 0) continue;
                // Without the clamp, an anchor beyond the far plane or before the near one would
                // have its whole canvas clipped away.
                depth = Mathf::Clamp(cz / cw, -1.0f, 1.0f);
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LEQUAL);
                // Walls can hide the canvas, but the canvas leaves no depth behind that could hide
                // what is drawn later.
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_DEPTH_TEST);
            }
            glUniform1f(uiDepth, depth);
            for (const UIDrawCommand& cmd : batch.commands) {
                if (cmd.kind == UIDrawCommand::Kind::Quad) {
                    // Skipped before use is called, so an invisible quad does not split a batch.
                    if (cmd.quad.color.a <= 0) continue;
                    use(PictureTextureFor(cmd.quad.picture), 0);
                    cmd.quad.AppendTriangles(uiVerts);
                } else if (atlasTexture) {
                    // The atlas has a single red channel, so the shader is told through uCoverage
                    // to read it differently from a picture.
                    use(atlasTexture, 1);
                    for (const UIGlyphQuad& g : cmd.glyphs) {
                        if (g.color.a <= 0) continue;
                        const Vector2 uv[4] = {{g.uvMin.x, g.uvMax.y}, {g.uvMin.x, g.uvMin.y}, {g.uvMax.x, g.uvMin.y}, {g.uvMax.x, g.uvMax.y}};
                        // The four corners become the triangles 0-1-2 and 0-2-3, since the
                        // vertices are drawn as GL_TRIANGLES.
                        for (int i : {0, 1, 2, 0, 2, 3}) uiVerts.push_back({g.corners[i], uv[i], g.color});
                    }
                }
            }
            // The depth value and depth test belong to one canvas, so its last batch must be drawn
            // before the next canvas changes them.
            flush();
        }
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        // A world-space canvas switched depth writes off, and they must be on for the next clear
        // of the depth buffer.
        glDepthMask(GL_TRUE);
    }
}

void Renderer::Draw(const Camera* camera, const UIDrawList* ui, int width, int height, uint64_t frame) {
    Impl& m = *impl_;
    stats_ = {};
    // Raised first, so that the passes stamp and prepare with a fresh number. It is separate from
    // the frame argument, which Gather uses for the per-frame offset in the screen uniform.
    ++m.frameNo;
    width = std::max(width, 1);
    height = std::max(height, 1);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // glClear obeys the scissor box and the write masks, so they are reset before anything is
    // cleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const Color bg = camera ? camera->backgroundColor : Color::black();
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    // Without a camera or a world, the background is still cleared and the overlay interface still
    // drawn.
    const bool drawWorld = camera && World::CurrentOrNull();
    // The fringe reads the drawn world back, so the world goes into a texture first.
    const float flash = postEffects_ ? PostEffects::HitFlash() : 0.0f;
    const float fringe = postEffects_ && drawWorld ? PostEffects::Fringe() : 0.0f;
    // The target is created only when there is a fringe to draw. If it cannot be made, the frame
    // goes straight to the screen.
    const bool viaTexture = fringe > 0 && m.EnsurePostTarget(width, height);
    m.targetFbo = viaTexture ? m.postFbo : 0;
    if (viaTexture) {
        glBindFramebuffer(GL_FRAMEBUFFER, m.targetFbo);
        // The effect texture gets the camera's background. The screen behind it is then cleared to
        // black, as the effect pass will cover it.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
    }
    // With the depth-only flag the colour already in the buffer is kept, while depth is cleared in
    // both cases.
    glClear((camera && camera->clearFlags == CameraClearFlags::Depth ? 0 : GL_COLOR_BUFFER_BIT) | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, m.targetFbo);

    // Stays null when no world is drawn, which is how InterfacePass knows to leave out world-space
    // canvases.
    std::unique_ptr<FrameData> world;
    if (drawWorld) {
        world = std::make_unique<FrameData>();
        m.Gather(*camera, width, height, frame, *world, stats_);
        m.ShadowPass(*world, stats_);
        m.MeshPass(*world, postEffects_, stats_);
        m.ParticlePass(*world, postEffects_, stats_);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Drawn into the same target as the world and before the effects, so the fringe and the flash
    // cover these canvases as well. The overlays come later and are not affected.
    if (ui) m.InterfacePass(*ui, world.get(), width, height, true, stats_);
    if (viaTexture || flash > 0) m.ScreenEffectPass(width, height, viaTexture, flash, fringe, stats_);
    glDisable(GL_DEPTH_TEST);
    if (ui) m.InterfacePass(*ui, world.get(), width, height, false, stats_);
    // Undoes the range set by MeshPass, which would otherwise still hold in the next frame.
    glDepthRange(0.0, 1.0);
    glBindVertexArray(0);
    if (m.frameNo % 120 == 0) m.DropDeadPictures();
    // Comes after the passes, because draw items hold pointers into the mesh caches that this call
    // may erase.
    m.DropUnusedMeshes();
}

bool Renderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) const {
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The back buffer holds the frame from the end of Draw until it is presented, so the read
    // belongs between the two.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's rows start at the bottom; pictures start at the top.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in. With a height of 5, row 0 trades with 4 and row 1 with 3,
    // while the middle row is already in place.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &rgba[static_cast<size_t>(y) * row];
        uint8_t* b = &rgba[static_cast<size_t>(height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // a screenshot is opaque
    return true;
}

}  // namespace nw
