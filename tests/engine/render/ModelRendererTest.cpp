// Model assets drawn for real: a committed model shows lit under the torch with its textures,
// a model node can be drawn alone as its own object, and a broken file shows as the magenta
// placeholder with an error naming it.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Rig.h"
#include "engine/base/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ModelRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace nw {
namespace {

using test::OffscreenEngine;
using test::Rgb;

// Draws model files into a small offscreen window and judges them by pixels: how many are lit, and
// how many change after something moves. View does its work in the constructor, placing a dim
// ambient light, a camera and a shadow-casting spot light in the running engine; Place adds a
// model, and Covered counts what shows against black. The engine therefore has to exist before
// View or Place is used, and a frame has to run before its pixels are read. One test runs headless
// and checks just the objects a scene file creates.
struct View {
    View(Vector3 eye, Vector3 target) {
        auto* s = GameObject::Create("Environment")->AddComponent<RenderSettings>();
        s->ambientLight = Color(0.15f, 0.15f, 0.15f, 1);
        GameObject* cam = GameObject::Create("Eye");
        cam->transform()->SetPosition(eye);
        cam->transform()->LookAt(target);
        cam->AddComponent<Camera>();
        GameObject* torch = GameObject::Create("Torch");
        // Slightly off the eye, since a light exactly at the eye hides its shadows behind the
        // objects that cast them. It still aims at the same target.
        torch->transform()->SetPosition(eye + Vector3(0.2f, 0.3f, 0));
        torch->transform()->LookAt(target);
        auto* l = torch->AddComponent<Light>();
        l->type = LightType::Spot;
        l->intensity = 3;
        l->range = 20;
        l->spotAngle = 70;
        // The first test expects the renderer to report a shadow map, which it gets from this
        // light.
        l->shadows = LightShadows::Soft;
    }
};

ModelRenderer* Place(const std::string& file, Vector3 at, const std::string& node = "") {
    GameObject* go = GameObject::Create("Model");
    go->transform()->SetPosition(at);
    auto* r = go->AddComponent<ModelRenderer>();
    // No error string is passed; callers read a failure from the model itself through ok() or
    // ErrorText().
    r->model = AssetRef<Model>(Assets::Load<Model>(file));
    // Empty draws the whole model, a name draws that node alone.
    r->node = node;
    return r;
}

// Pixels of the frame that differ from the background (black).
int Covered(const OffscreenEngine& e) {
    int n = 0;
    for (int y = 0; y < e.height(); ++y)
        for (int x = 0; x < e.width(); ++x) n += e.At(x, y).luma() > 8;
    return n;
}

TEST(ModelRenderer, ACommittedModelIsDrawnLitAndANodeAlone) {
    OffscreenEngine e(320, 240);
    NW_REQUIRE_OFFSCREEN(e);
    View view({1.8f, 1.9f, -2.4f}, {0, 0.4f, 0});  // three quarters from the foot end
    ModelRenderer* bed = Place("content/models/bed.glb", {0, 0, 0});
    ASSERT_TRUE(bed->model->ok()) << bed->model->ErrorText();
    e.engine->RunFrames(1);
    // The picture goes to this folder, or to the working directory when the variable is unset. It
    // is for looking at; no check reads it back.
    const auto* dir = std::getenv("NW_TEST_BINARY_DIR");
    WritePng(std::filesystem::path(dir ? dir : ".") / "model_bed.png", e.width(), e.height(), e.render->lastFrame());
    const int whole = Covered(e);
    // At 320 by 240 this asks for more than 3840 pixels.
    EXPECT_GT(whole, e.width() * e.height() / 20) << "the bed fills a good part of the view";
    EXPECT_GT(e.render->renderer()->stats().triangles, 200);
    EXPECT_TRUE(e.render->renderer()->stats().shadowMap);

    // One node of it, as the object a moving part would be.
    ASSERT_GT(bed->model->nodes.size(), 1u);
    // Ends as the last node that has a mesh, because later matches overwrite earlier ones. It
    // stays -1 when none has, which the ASSERT below catches before it is used as an index.
    int part = -1;
    for (int i = 0; i < static_cast<int>(bed->model->nodes.size()); ++i)
        if (bed->model->nodes[static_cast<size_t>(i)].mesh >= 0) part = i;
    ASSERT_GE(part, 0);
    bed->node = bed->model->nodes[static_cast<size_t>(part)].name;
    e.engine->RunFrames(1);
    const int alone = Covered(e);
    EXPECT_GT(alone, 0);
    // Camera and light have not moved, so one node may cover as much as the whole model but not
    // more.
    EXPECT_LE(alone, whole);
}

// A cabinet named in a scene wakes as objects, one per node: pulling a drawer moves that
// drawer on screen and leaves the body where it was.
TEST(ModelRenderer, AModelInstanceIsExpandedIntoPartsThatMoveAlone) {
    OffscreenEngine e(240, 180);
    NW_REQUIRE_OFFSCREEN(e);
    View view({1.6f, 1.4f, -2.2f}, {0, 0.5f, 0});
    GameObject* cabinet = GameObject::Create("Cabinet");
    // Set before the object wakes, because the parts are created then and are expected on the same
    // layer.
    cabinet->SetLayer(3);
    cabinet->SetActive(false);  // fields first, then it wakes, as a scene load does
    auto* instance = cabinet->AddComponent<ModelInstance>();
    instance->model = AssetRef<Model>(Assets::Load<Model>("content/models/cabinet.glb"));
    ASSERT_TRUE(instance->model->ok()) << instance->model->ErrorText();
    cabinet->SetActive(true);
    e.engine->RunFrames(1);

    GameObject* drawer = instance->FindPart("Drawer0");
    GameObject* body = instance->FindPart("Body");
    ASSERT_TRUE(drawer && body) << "every node became an object";
    ASSERT_NE(drawer->GetComponent<ModelRenderer>(), nullptr);
    EXPECT_EQ(drawer->layer(), 3) << "parts keep the model object's layer";
    // A mesh holds one primitive or more, and the part must draw one piece for each primitive of
    // its node's mesh.
    EXPECT_EQ(drawer->GetComponent<ModelRenderer>()->Pieces().size(), instance->model->meshes[static_cast<size_t>(
        instance->model->nodes[static_cast<size_t>(instance->model->FindNode("Drawer0"))].mesh)].primitives.size());
    const Bounds before = drawer->GetComponent<ModelRenderer>()->worldBounds();
    const Bounds bodyBefore = body->GetComponent<ModelRenderer>()->worldBounds();
    // A copy, because the next frames replace what lastFrame() returns.
    const std::vector<uint8_t> closed = e.render->lastFrame();

    drawer->transform()->SetLocalPosition(drawer->transform()->localPosition() + Vector3(0, 0, -0.35f));
    e.engine->RunFrames(1);
    // The cabinet is neither turned nor scaled, so 0.35 in the drawer's local space shows as the
    // same distance in the world.
    EXPECT_NEAR(drawer->GetComponent<ModelRenderer>()->worldBounds().center.z, before.center.z - 0.35f, 1e-3);
    EXPECT_NEAR(body->GetComponent<ModelRenderer>()->worldBounds().center.z, bodyBefore.center.z, 1e-5);
    int changed = 0;
    // Steps one RGBA pixel at a time and compares red only. The bytes are promoted to int before
    // subtracting, so a darker pixel gives a negative number for abs and does not wrap. A
    // difference of 12 or less is not counted.
    for (size_t i = 0; i < closed.size(); i += 4) changed += std::abs(closed[i] - e.render->lastFrame()[i]) > 12;
    EXPECT_GT(changed, 100) << "the pulled drawer shows on screen";
}

TEST(ModelRenderer, ASceneNamingAModelLoadsItsParts) {
    Engine engine;  // headless: the parts exist all the same
    const Json scene = Json::parse(R"({"name": "Ward", "objects": [
        {"name": "Locker", "id": "locker", "components": [
            {"type": "ModelInstance", "fields": {"model": {"asset": "content/models/locker.glb"}}}]}]})");
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(scene, "test scene")) << engine.scenes().lastError();
    // Runs a frame before the parts are looked up in the loaded scene.
    engine.RunFrames(1);
    GameObject* locker = GameObject::Find("Locker");
    ASSERT_NE(locker, nullptr);
    auto* instance = locker->GetComponent<ModelInstance>();
    ASSERT_TRUE(instance && instance->model && instance->model->ok());
    int parts = 0;
    // Adds 1 for a node that has a mesh and whose object can be found by name; nodes without a
    // mesh are left out of the count.
    for (const ModelNode& n : instance->model->nodes) parts += n.mesh >= 0 && instance->FindPart(n.name) != nullptr;
    EXPECT_GE(parts, 2) << "the locker's body and its door at least";
}

// A zombie drawn from its skinned model with the bones its animator moves: the skin binds to
// the rig, the bone boxes are not made, and the walking figure changes shape between frames.
TEST(ModelRenderer, ASkinnedFigureFollowsItsAnimatorsBones) {
    OffscreenEngine e(240, 240);
    NW_REQUIRE_OFFSCREEN(e);
    View view({0.6f, 1.3f, 2.6f}, {0, 0.9f, 0});
    GameObject* zombie = GameObject::Create("Zombie");
    // Kept asleep until controller and model are both set, so the figure wakes with its rig and
    // skin known together.
    zombie->SetActive(false);
    auto* animator = zombie->AddComponent<Animator>();
    animator->SetController(AssetRef<AnimatorController>(Assets::Load<AnimatorController>("content/anim/zombie.controller.json")));
    auto* skinned = zombie->AddComponent<SkinnedModelRenderer>();
    skinned->model = AssetRef<Model>(Assets::Load<Model>("content/models/zombie_gown.glb"));
    zombie->SetActive(true);
    animator->SetBool("Walk", true);
    e.engine->RunFrames(2);
    ASSERT_TRUE(skinned->Binds()) << skinned->bindError();
    const auto* dir = std::getenv("NW_TEST_BINARY_DIR");
    WritePng(std::filesystem::path(dir ? dir : ".") / "model_zombie.png", e.width(), e.height(), e.render->lastFrame());
    EXPECT_GT(Covered(e), e.width() * e.height() / 30) << "the figure is drawn";
    int boxes = 0;
    // A bone drawn as a box would carry a MeshRenderer, so counting those over the rig's bones
    // shows whether boxes were made.
    for (RigBone* bone : FindObjectsOfType<RigBone>()) boxes += bone->GetComponent<MeshRenderer>() != nullptr;
    EXPECT_EQ(boxes, 0) << "no bone boxes under a skinned figure";
    // Copied before more frames run, to compare two moments of the walk.
    const std::vector<uint8_t> first = e.render->lastFrame();
    // Enough frames for the limbs to travel visibly between the two pictures.
    e.engine->RunFrames(20);
    int changed = 0;
    for (size_t i = 0; i < first.size(); i += 4) changed += std::abs(first[i] - e.render->lastFrame()[i]) > 12;
    EXPECT_GT(changed, 50) << "the figure moves with its bones";
}

TEST(ModelRenderer, ABrokenFileShowsAsTheMagentaPlaceholderAndIsNamedInTheLog) {
    test::TempDir dir;
    const auto file = dir.path() / "broken.glb";
    // Starts with the four letters that open a real GLB file, but what follows is no valid header,
    // so checking the opening letters alone would not reveal the damage.
    std::ofstream(file, std::ios::binary) << "glTF but not really";
    OffscreenEngine e(160, 120);
    NW_REQUIRE_OFFSCREEN(e);
    View view({0, 0.5f, -3}, {0, 0.5f, 0});
    ModelRenderer* r = Place(file.string(), {0, 0, 0});  // a unit box standing on the ground
    // A broken file still yields a model, marked as placeholder, unlike a bad material file, whose
    // load gives nothing.
    ASSERT_TRUE(r->model);
    EXPECT_TRUE(r->model->placeholder);
    EXPECT_NE(r->model->ErrorText().find("broken.glb"), std::string::npos) << r->model->ErrorText();
    e.engine->RunFrames(1);
    // The centre of the 160 by 120 image, where the camera's target, the middle of the unit box,
    // is drawn.
    const Rgb c = e.At(80, 60);
    EXPECT_GT(c.r, 60);
    EXPECT_GT(c.b, 60);
    // Green is measured against red, not a fixed value, because the brightness depends on the
    // lighting.
    EXPECT_LT(c.g, c.r / 2) << "magenta";
}

}  // namespace
}  // namespace nw
