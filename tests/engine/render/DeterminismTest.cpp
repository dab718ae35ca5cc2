// Drawing must not change what the simulation does: the test room run headless and run with
// the renderer drawing every frame ends in the same state, object for object.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/render/Light.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace nw {
namespace {

// Runs the same room twice, once headless and once with offscreen drawing, and compares what was
// recorded on the way. RunTestRoom loads the scene, steps the frames and calls Capture at
// intervals; Capture turns each loaded object into a line of text in the Snapshot. The crate and
// lamp values are kept apart from the lines, to show that the room really moved and flickered.
struct Snapshot {
    std::vector<std::string> lines;
    Vector3 cratePosition;
    std::vector<float> lampIntensities;
};

void Capture(Snapshot& s, int frame) {
    std::ostringstream out;
    // Nine significant digits are enough to tell any two different floats apart, so equal text
    // means equal values, not merely close ones.
    out.precision(9);
    World::Current().VisitLoadedObjects([&](GameObject* go) {
        const Vector3 p = go->transform()->position();
        const Quaternion q = go->transform()->rotation();
        out << frame << ' ' << go->Path() << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' ' << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w;
        if (auto* l = go->GetComponent<Light>()) out << " light " << l->intensity;
        if (auto* e = go->GetComponent<ParticleEffect>()) {
            out << " particles " << e->particleCount();
            for (const Particle& pt : e->particles()) out << ' ' << pt.position.x << ',' << pt.position.y << ',' << pt.position.z;
        }
        s.lines.push_back(out.str());
        // Emptying the stream keeps its precision setting. Without this, each line would repeat
        // the objects before it.
        out.str({});
        return true;
    });
    if (GameObject* crate = GameObject::Find("Crate")) s.cratePosition = crate->transform()->position();
    if (GameObject* lamp = GameObject::Find("Lamp Light")) s.lampIntensities.push_back(lamp->GetComponent<Light>()->intensity);
}

Snapshot RunTestRoom(Engine& engine, int frames) {
    Snapshot s;
    EXPECT_TRUE(engine.scenes().LoadBuildList("content/scenes/build.json"));
    EXPECT_TRUE(engine.scenes().LoadSceneNow("TestRoom")) << engine.scenes().lastError();
    for (int i = 0; i < frames; ++i) {
        engine.Frame();
        // Captures frames 9, 19 and so on; with 120 frames that is 12 captures, the last one on
        // the final frame, 119.
        if (i % 10 == 9) Capture(s, i);
    }
    return s;
}

TEST(Determinism, TheTestRoomEndsTheSameHeadlessAndDrawn) {
    EngineOptions headlessOptions;
    headlessOptions.width = 320;
    headlessOptions.height = 180;
    Snapshot headless;
    {
        // This engine is gone before the drawn one is built, so the runs do not overlap. The
        // snapshot outlives it because it holds text and numbers, not object pointers.
        Engine engine(headlessOptions);
        headless = RunTestRoom(engine, 120);
    }
    test::OffscreenEngine drawn(320, 180, true);
    NW_REQUIRE_OFFSCREEN(drawn);
    const Snapshot offscreen = RunTestRoom(*drawn.engine, 120);
    // Shows that the second run really drew; otherwise matching states would prove nothing about
    // drawing.
    EXPECT_GT(drawn.render->renderer()->stats().meshesDrawn, 10);

    // The run has something to compare: the crate fell and the lamp flickered.
    EXPECT_LT(headless.cratePosition.y, 1.0f);
    ASSERT_FALSE(headless.lampIntensities.empty());
    EXPECT_NE(*std::min_element(headless.lampIntensities.begin(), headless.lampIntensities.end()),
              *std::max_element(headless.lampIntensities.begin(), headless.lampIntensities.end()));

    ASSERT_EQ(headless.lines.size(), offscreen.lines.size());
    // Stops at the first mismatch, whose line names the frame and the object where the runs part.
    for (size_t i = 0; i < headless.lines.size(); ++i) ASSERT_EQ(headless.lines[i], offscreen.lines[i]);
}

}  // namespace
}  // namespace nw
