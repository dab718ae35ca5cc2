// The physics components as content files name them: loaded from a scene, copied by
// Instantiate, and unloaded with their scene.
#include "PhysicsTestSupport.h"

#include "engine/scene/SceneManager.h"

using namespace nw;
using namespace nw::test;

namespace {

// Loads scenes from JSON text through the engine's scene manager and checks the physics that
// results. The first test is one long run: load, 120 frames, world queries, copies by Instantiate,
// then an empty scene in its place. Each stage uses the objects the stage before left behind, so
// their order matters. The second test gives a constraint name that does not exist and expects the
// load to fail. Each test builds its own Engine first, since the scene is loaded and run through
// it.
TEST(SceneFiles, PhysicsComponentsLoadByNameAndSimulate) {
    for (const char* name : {"Collider", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "Rigidbody", "CharacterMover"})
        EXPECT_NE(TypeRegistry::Get().Find(name), nullptr) << name;
    EXPECT_TRUE(TypeRegistry::Get().Find("Collider")->isAbstract);
    EXPECT_TRUE(TypeRegistry::Get().Find("CharacterMover")->IsA(TypeRegistry::Get().Find("Collider")));

    Engine engine;
    // The crate's box is 1 high with its centre 0.5 above the object's origin, so its underside is
    // at the origin (0.5 - 1/2 = 0) and the crate rests at y = 0, not 0.5.
    const Json scene = Json::parse(R"({ "name": "Cellar", "objects": [
        { "id": "floor", "name": "Floor", "position": [0, 0, 0],
          "components": [ { "type": "MeshCollider", "fields": { "mesh": "plane" } } ] },
        { "id": "crate", "name": "Crate", "position": [0, 3, 0], "layer": 2,
          "components": [
            { "type": "BoxCollider", "fields": { "size": [1, 1, 1], "center": [0, 0.5, 0] } },
            { "type": "Rigidbody", "fields": { "mass": 4, "drag": 0.5, "constraints": "FreezeRotation",
                                               "velocity": [1, 0, 0] } } ] },
        { "id": "zone", "name": "Zone", "position": [0, 0.5, 5],
          "components": [ { "type": "SphereCollider", "fields": { "isTrigger": true, "radius": 1.5 } } ] },
        { "id": "pillar", "name": "Pillar", "position": [-3, 1, 0],
          "components": [ { "type": "CapsuleCollider", "fields": { "radius": 0.3, "height": 2, "direction": 1 } } ] },
        { "id": "player", "name": "Player", "position": [3, 0.05, 0],
          "components": [ { "type": "CharacterMover", "fields": { "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0],
                                                                  "slopeLimit": 40, "stepOffset": 0.25, "skinWidth": 0.03 } } ] }
    ] })");
    // The steps below look objects up by name and use them at once, so a failed load has to end
    // the test here.
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(scene, "cellar.scene.json")) << engine.scenes().lastError();
    auto* crate = GameObject::Find("Crate");
    ASSERT_NE(crate, nullptr);
    auto* rb = crate->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->mass(), 4.0f);
    EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezeRotation);
    auto* mover = GameObject::Find("Player")->GetComponent<CharacterMover>();
    EXPECT_EQ(mover->stepOffset, 0.25f);
    EXPECT_EQ(mover->skinWidth, 0.03f);
    engine.RunFrames(120);
    EXPECT_NEAR(crate->transform()->position().y, 0.0f, 0.02f) << "box centre 0.5 up rests on the plane";
    EXPECT_GT(crate->transform()->position().x, 0.2f) << "slid on from its start velocity";
    // The mask picks layer 0 and so leaves out the crate on layer 2. The pillar's top is at 1 +
    // 2/2 = 2, so a ray starting at y = 5 meets it after 3 of its 10 units.
    EXPECT_TRUE(Physics::Raycast({-3, 5, 0}, {0, -1, 0}, 10, 1u << 0));
    // The last argument lets triggers count, which the zone needs to be found. The probe reaches
    // down only to 0.5 - 0.1 = 0.4 and so stays clear of the floor.
    EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 5}, 0.1f, Physics::AllLayers, true).size(), 1u);

    // Saved and copied: the code-given and primitive triangles go with the copy.
    auto* floor = GameObject::Find("Floor");
    GameObject* copy = Instantiate(floor, Vector3(0, -10, 0), Quaternion::identity());
    EXPECT_EQ(copy->GetComponent<MeshCollider>()->mesh(), "plane");
    // The list holds vertex indices, three to a triangle, so the plane's two triangles give 6.
    EXPECT_EQ(copy->GetComponent<MeshCollider>()->triangles().size(), 6u);
    auto* ramp = GameObject::Create("Ramp");
    // This mesh has no primitive name to rebuild it from, so the copy must carry the vertices and
    // indices themselves.
    ramp->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {0, 1, 1}, {1, 0, 0}}, {0, 1, 2});
    GameObject* rampCopy = Instantiate(ramp);
    EXPECT_EQ(rampCopy->GetComponent<MeshCollider>()->vertices().size(), 3u);
    EXPECT_EQ(rampCopy->GetComponent<MeshCollider>()->triangles(), (std::vector<int>{0, 1, 2}));
    GameObject* crateCopy = Instantiate(crate);
    EXPECT_EQ(crateCopy->GetComponent<Rigidbody>()->mass(), 4.0f);
    EXPECT_EQ(crateCopy->GetComponent<Rigidbody>()->drag(), 0.5f);

    // A new scene replaces this one: everything leaves the simulation.
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(Json::parse(R"({"name": "Empty", "objects": []})"), "empty.scene.json"));
    // The counts also cover Ramp and the three copies, which were made by code and not by the
    // scene file.
    EXPECT_EQ(Sys().stats().colliders, 0);
    EXPECT_EQ(Sys().stats().bodies, 0);
    EXPECT_EQ(Sys().stats().simulatedObjects, 0);
}

TEST(SceneFiles, BadFieldValuesAreLoadErrors) {
    Engine engine;
    LogCapture logs;
    const Json scene = Json::parse(R"({ "name": "Bad", "objects": [
        { "id": "crate", "name": "Crate",
          "components": [ { "type": "Rigidbody", "fields": { "constraints": "FreezeSideways" } } ] } ] })");
    EXPECT_FALSE(engine.scenes().LoadSceneJsonNow(scene, "bad.scene.json"));
    // The message must quote the rejected value, so that whoever wrote the content can find it.
    EXPECT_NE(engine.scenes().lastError().find("FreezeSideways"), std::string::npos) << engine.scenes().lastError();
}

}  // namespace
