#pragma once
// Draws what the simulation holds, as one camera sees it, into the current GL 3.3 context:
//  1. a shadow map from the shadow-casting spot light (the torch);
//  2. every MeshRenderer on an active object inside the view, lit per pixel by up to
//     kMaxLights lights (spot cones, point lamps, directional), a dim ambient term and the
//     distance fog of the scene's RenderSettings; see-through materials after solid ones;
//  3. particles (rain, smoke, flashes, blood, sparks) as camera-facing sprites;
//  4. the interface draw list on top: images (filled ones too), text, canvas-group alpha;
//     world-space canvases depth-tested against the scene at their pivot's depth.
// The camera's first-person layers (the hands) are drawn in a depth range of their own in
// front of the world.
// Fog glows where spot and point lights shine through it (the torch beam, lamp halos), and
// the world gets a vignette and a little film grain.
// There is no second description of a scene: each frame walks the loaded objects.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nw {

class Camera;
struct UIDrawList;

struct RenderStats {
    int drawCalls = 0;
    int meshesDrawn = 0;
    int meshesCulled = 0;   // outside the view
    int triangles = 0;
    int lights = 0;         // lights used this frame
    bool shadowMap = false; // a spot light cast shadows this frame
    int shadowCasters = 0;
    int particles = 0;
    int uiTriangles = 0;
};

class Renderer {
public:
    static constexpr int kMaxLights = 8;

    // Needs a current GL 3.3 core context; null and the reason when it cannot set up (a shader
    // that does not compile names its stage and the driver's message).
    static std::unique_ptr<Renderer> Create(std::string* error = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One frame at width x height pixels. No camera: the world is not drawn (black), the
    // interface still is. `frame` varies the film grain.
    void Draw(const Camera* camera, const UIDrawList* ui, int width, int height, uint64_t frame = 0);

    // The frame just drawn (before it is presented): RGBA, rows top first.
    bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) const;

    const RenderStats& stats() const { return stats_; }

    // Shadow map side in texels (applied on the next frame).
    void SetShadowMapSize(int texels);
    // Vignette and grain on the world (on by default; tests that compare pixels turn them off).
    void SetPostEffects(bool on) { postEffects_ = on; }

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
    bool postEffects_ = true;
};

}  // namespace nw
