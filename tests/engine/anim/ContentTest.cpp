// The rigs and controllers the game ships: every file loads, every pose the game asks for is
// there, and the poses read as what they are named (measured on the bones, as they render).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/io/Paths.h"
#include "engine/scene/SceneLoader.h"
#include "engine/time/Engine.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace nw;

namespace {

// A failed load is recorded with its error and gives an empty reference, so the calling test
// carries on.
AssetRef<AnimatorController> Load(const std::string& path) {
    std::string error;
    auto c = Assets::Load<AnimatorController>(path, &error);
    EXPECT_TRUE(c) << error;
    return AssetRef<AnimatorController>(c);
}

// An animator on its own object, shown in `state` at `normalizedTime`.
struct Posed {
    Animator* a = nullptr;
    // Makes a new object each time and does not destroy it, so a test can hold several poses side
    // by side and compare them. None is moved after creation, which makes their bone positions
    // comparable.
    Posed(const std::string& controller, const std::string& state, float normalizedTime) {
        a = GameObject::Create("Posed")->AddComponent<Animator>();
        a->SetController(Load(controller));
        a->Play(state, 0, normalizedTime);
        // Timed poses follow the progress parameter the hands controller writes.
        if (a->HasParameter("AnimationTime")) a->SetFloat("AnimationTime", normalizedTime);
        // A step of zero writes the pose to the bones without moving time on, so no engine frames
        // are needed before reading them.
        a->Evaluate(0.0f);
    }
    Vector3 At(HumanBodyBones b) const { return a->GetBoneTransform(b)->position(); }
    Vector3 At(const char* bone) const { return a->FindBone(bone)->position(); }
};

}  // namespace

TEST(ShippedContent, EveryRigAndControllerLoads) {
    const std::filesystem::path dir = ContentPath("content/anim");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Rebuilt as a content path, the form the rest of the code loads by, instead of the full
        // path the iterator gives.
        const std::string path = "content/anim/" + name;
        std::string error;
        SCOPED_TRACE(path);
        // The ending decides the asset type. Anything else in the folder fails the test, so a new
        // kind of file needs a branch here.
        if (name.ends_with(".controller.json"))
            EXPECT_TRUE(Assets::Load<AnimatorController>(path, &error)) << error;
        else if (name.ends_with(".rig.json"))
            EXPECT_TRUE(Assets::Load<RigDefinition>(path, &error)) << error;
        else
            ADD_FAILURE() << "unexpected file";
        ++files;
    }
    // Without this an empty folder would pass with nothing checked. Five covers the four
    // controllers and the dog rig named in the next test.
    EXPECT_GE(files, 5);
}

TEST(ShippedContent, ThePosesTheGameAsksFor) {
    // Names must match the controller files letter for letter, unusual spellings included. Only
    // absent states are reported; extra ones in a file pass unnoticed.
    const std::pair<const char*, std::vector<const char*>> wanted[] = {
        {"content/anim/hands.controller.json",
         {"Idle", "Walk", "Run", "Aim", "Attack1", "Attack2", "Attack3", "Stab", "Shoot", "Reload", "Hide", "Show"}},
        {"content/anim/zombie.controller.json", {"Idle", "Walk", "Run", "Attack", "GetHit", "Death", "Scream"}},
        {"content/anim/cutscene_body.controller.json", {"Fists_Idle", "Axe_Idle", "KombatKnife_Idle", "Flashlight_Idle"}},
        {"content/anim/figure.controller.json",
         {"SeatedIdle", "LayingSeizure", "ZombieBiting", "Scream", "UseMachine", "laying", "Daying", "Cpr", "StandUp", "DisBelive", "Walk"}},
    };
    Engine engine;
    for (const auto& [file, states] : wanted) {
        auto* a = GameObject::Create("Check")->AddComponent<Animator>();
        a->SetController(Load(file));
        // States are looked up on layer 0 only.
        for (const char* s : states) EXPECT_TRUE(a->HasState(0, s)) << file << " " << s;
    }
    // Every state the zombie's AI names is also one of its bool parameters; the scare is a trigger.
    auto* z = GameObject::Create("Zombie")->AddComponent<Animator>();
    z->SetController(Load("content/anim/zombie.controller.json"));
    for (const char* p : {"Walk", "Run", "Attack", "GetHit", "Death", "Idle", "Scream"}) EXPECT_TRUE(z->HasParameter(p)) << p;
    EXPECT_TRUE(z->GetBoneTransform(HumanBodyBones::Head) && z->isHuman());
    auto dog = Assets::Load<RigDefinition>("content/anim/dog.rig.json");
    // The rig is tested along with each clip, so a failed load shows up as failures instead of a
    // null access.
    for (const char* c : {"Idle", "Stand", "Attack", "Hit", "Death"}) EXPECT_TRUE(dog && dog->FindClip(c)) << c;
}

TEST(ShippedContent, HumanoidPosesLookLikeTheirNames) {
    Engine engine;
    {
        Posed walk("content/anim/zombie.controller.json", "Walk", 0.0f);
        // Forward is +z, so a positive difference means the left foot leads. Half a cycle later
        // the order must be reversed by the same margin.
        EXPECT_GT(walk.At(HumanBodyBones::LeftFoot).z - walk.At(HumanBodyBones::RightFoot).z, 0.4f) << "left foot ahead";
        walk.a->Play("Walk", 0, 0.5f);
        walk.a->Evaluate(0.0f);
        EXPECT_GT(walk.At(HumanBodyBones::RightFoot).z - walk.At(HumanBodyBones::LeftFoot).z, 0.4f) << "then the right";
        // The lower foot is the one that counts, whichever it is at this moment.
        EXPECT_LT(Mathf::Min(walk.At(HumanBodyBones::LeftFoot).y, walk.At(HumanBodyBones::RightFoot).y), 0.1f)
            << "one foot on the ground";
    }
    {
        // Normalized time 1 is the end of the clip, when the fall is over.
        Posed death("content/anim/zombie.controller.json", "Death", 1.0f);
        EXPECT_LT(death.At(HumanBodyBones::Head).y, 0.3f) << "lying down";
        EXPECT_LT(death.At(HumanBodyBones::Chest).y, 0.3f);
    }
    {
        Posed attack("content/anim/zombie.controller.json", "Attack", 0.0f);
        EXPECT_GT(attack.At(HumanBodyBones::LeftHand).y, attack.At(HumanBodyBones::Head).y) << "arms raised to strike";
        // Play takes a fraction of the clip, so 0.45 s of 1.2 s is passed as 0.375.
        attack.a->Play("Attack", 0, 0.45f / 1.2f);
        attack.a->Evaluate(0.0f);
        EXPECT_LT(attack.At(HumanBodyBones::RightHand).y, attack.At(HumanBodyBones::Chest).y + 0.2f) << "and brought down";
        EXPECT_GT(attack.At(HumanBodyBones::RightHand).z, 0.3f) << "in front";
    }
    {
        Posed scream("content/anim/zombie.controller.json", "Scream", 0.4f);
        Transform* head = scream.a->GetBoneTransform(HumanBodyBones::Head);
        // A level head has a forward y near 0; above 0.3 the face is tilted up by more than about
        // 17 degrees.
        EXPECT_GT(head->forward().y, 0.3f) << "head thrown back";
    }
    {
        Posed idle("content/anim/zombie.controller.json", "Idle", 0.0f);
        EXPECT_GT(idle.At(HumanBodyBones::Head).y, 1.5f) << "standing";
        Posed hit("content/anim/zombie.controller.json", "GetHit", 0.24f);
        // Measured against the idle head, since the blow shows as a shift backwards along z and
        // not as a fixed place.
        EXPECT_LT(hit.At(HumanBodyBones::Head).z, idle.At(HumanBodyBones::Head).z - 0.05f) << "knocked back";
    }
}

TEST(ShippedContent, HandsAndDogPosesLookLikeTheirNames) {
    auto onScreen = [](Vector3 p) {
        // The hands rig hangs from the camera looking along +z with a 60 degree view.
        return p.z > 0.1f && std::fabs(p.y / p.z) < std::tan(30.0f * Mathf::Deg2Rad) &&
               std::fabs(p.x / p.z) < std::tan(30.0f * Mathf::Deg2Rad) * 16.0f / 9.0f;
    };
    Engine engine;
    {
        Posed idle("content/anim/hands.controller.json", "Idle", 0.0f);
        EXPECT_TRUE(onScreen(idle.At(HumanBodyBones::RightHand)));
        EXPECT_TRUE(onScreen(idle.At(HumanBodyBones::LeftHand)));
        EXPECT_GT(idle.At(HumanBodyBones::RightHand).x, 0.05f) << "right hand on the right";
        Posed aim("content/anim/hands.controller.json", "Aim", 0.0f);
        // The same 0.05 is the least the idle hand must be to the right, so the two checks
        // together prove a move towards the centre.
        EXPECT_LT(std::fabs(aim.At(HumanBodyBones::RightHand).x), 0.05f) << "aiming brings the weapon hand to the middle";
        Posed hidden("content/anim/hands.controller.json", "Hide", 1.0f);
        // At the end of Hide both hands must have left the view, not merely moved lower.
        EXPECT_FALSE(onScreen(hidden.At(HumanBodyBones::RightHand)));
        EXPECT_FALSE(onScreen(hidden.At(HumanBodyBones::LeftHand)));
        Posed stab("content/anim/hands.controller.json", "Stab", 0.5f);
        EXPECT_GT(stab.At(HumanBodyBones::RightHand).z, idle.At(HumanBodyBones::RightHand).z + 0.05f) << "thrust forward";
    }
    auto* dog = GameObject::Create("Dog")->AddComponent<ClipPlayer>();
    dog->SetRig(AssetRef<RigDefinition>(Assets::Load<RigDefinition>("content/anim/dog.rig.json")));
    dog->AddClip(AssetRef<AnimationClip>(Assets::Load<AnimationClip>("content/anim/dog.rig.json#Attack")), "Attack");
    dog->Play("Attack");
    Transform* head = dog->transform()->Find("Body/Head");
    // An assertion, because the head is dereferenced right after and a null would end the whole
    // test program.
    ASSERT_NE(head, nullptr);
    // Read before Evaluate moves the clip on, so the lunge is measured from where the head
    // started.
    const float restZ = head->position().z;
    dog->Evaluate(0.4f);  // the lunge
    EXPECT_GT(head->position().z, restZ + 0.1f);
    // The angle from the identity rotation is how far the jaw has turned from its unrotated
    // position.
    EXPECT_GT(Quaternion::Angle(dog->transform()->Find("Body/Head/Jaw")->localRotation(), Quaternion::identity()), 25.0f)
        << "jaws open";
}

TEST(ShippedContent, TemplatesSpawnAnimatedObjectsFromTheirFields) {
    Engine engine;
    // The template lies in a scratch folder while the assets it names are shipped ones, so their
    // paths must resolve without regard to where the template is.
    const std::string path = animtest::WriteFile("zombie.template.json", R"({
        "name": "Zombie",
        "components": [
            {"type": "Animator", "fields": {"controller": {"asset": "content/anim/zombie.controller.json"}, "speed": 1.5}}],
        "children": [
            {"name": "Dog", "components": [
                {"type": "ClipPlayer", "fields": {"rig": {"asset": "content/anim/dog.rig.json"},
                                                  "clip": {"asset": "content/anim/dog.rig.json#Stand"},
                                                  "clips": [{"asset": "content/anim/dog.rig.json#Attack"}],
                                                  "wrapMode": "ClampForever"}}]}]})");
    std::string error;
    auto tmpl = Assets::Load<ObjectTemplate>(path, &error);
    ASSERT_TRUE(tmpl) << error;
    GameObject* zombie = tmpl->Spawn();
    ASSERT_NE(zombie, nullptr);
    auto* a = zombie->GetComponent<Animator>();
    // Checked before the fields are read, so a controller that did not load stops the test here.
    ASSERT_TRUE(a && a->controller());
    EXPECT_FLOAT_EQ(a->speed, 1.5f);
    EXPECT_NE(a->GetBoneTransform(HumanBodyBones::LeftFoot), nullptr);
    // The dog is a child object in the template, so finding its player also shows that children
    // are spawned with their components.
    auto* dog = zombie->GetComponentInChildren<ClipPlayer>();
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->wrapMode, WrapMode::ClampForever);
    a->SetBool("Run", true);
    // Half a second gives the controller time to go from its starting state to "Run" after the
    // bool is set.
    engine.RunFrames(30);
    EXPECT_EQ(a->GetCurrentState(0).name, "Run");
    // Nothing here calls Play on the dog: its "clip" field starts by itself, while the "clips"
    // entry only makes Attack available by name.
    EXPECT_TRUE(dog->IsPlaying("Stand"));
    EXPECT_TRUE(dog->HasClip("Attack"));
    // The template lists no bones, so a jaw under the dog shows that the rig field built them.
    EXPECT_NE(dog->transform()->Find("Body/Head/Jaw"), nullptr);
}
