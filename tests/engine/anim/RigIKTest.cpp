// Procedural rigs and the humanoid IK pass: bones made under the animated object (and reused by
// copies), bones by humanoid name, OnAnimatorIK delivery, and limbs pinned to their goals.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/IK.h"
#include "engine/time/Engine.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace nw;
using animtest::Controller;

namespace {

// Sets the goals it is given from inside the IK pass, as game code does.
class Pinner : public Component {
public:
    // One goal to apply in the pass. The position weight is kept apart from setPosition so that a
    // goal can have full weight and still no target.
    struct Pin {
        AvatarIKGoal goal;
        Vector3 position;
        float weight = 1;
        bool setPosition = true;
        Quaternion rotation = Quaternion::identity();
        float rotationWeight = 0;
    };
    // The rotation weight defaults to 0, so a pin that names just a position leaves the animated
    // rotation in charge.
    void Add(AvatarIKGoal goal, Vector3 position, float weight, bool setPosition = true,
             Quaternion rotation = Quaternion::identity(), float rotationWeight = 0) {
        pins.push_back(Pin{goal, position, weight, setPosition, rotation, rotationWeight});
    }
    std::vector<Pin> pins;
    // One entry per OnAnimatorIK call, so its size counts the passes and its values tell the
    // layers.
    std::vector<int> layers;
    void OnAnimatorIK(int layer) override {
        layers.push_back(layer);
        // Looks for the Animator on its own object, so a Pinner has to be added to the animated
        // object itself.
        auto* a = GetComponent<Animator>();
        for (const Pin& p : pins) {
            a->SetIKPositionWeight(p.goal, p.weight);
            // Skipping the call is what leaves the goal unset. Passing the pin's placeholder
            // position instead would make that point a real target.
            if (p.setPosition) a->SetIKPosition(p.goal, p.position);
            a->SetIKRotationWeight(p.goal, p.rotationWeight);
            a->SetIKRotation(p.goal, p.rotation);
        }
    }
};

// The two variants differ in the "ikPass" flag alone, so a difference in behaviour between them
// comes from that flag.
AssetRef<AnimatorController> HumanoidController(bool ikPass) {
    return Controller(std::string(R"({"rig": "content/anim/humanoid.rig.json", "layers": [{"defaultState": "Idle", "ikPass": )") +
                      (ikPass ? "true" : "false") + R"(, "states": [{"name": "Idle", "clip": "Idle"}]}]})");
}

// The object starts without bones; they come from the rig that the controller names, which is why
// tests can ask for humanoid bones afterwards.
Animator* Humanoid(bool ikPass, Vector3 at = {}, Quaternion facing = {}) {
    GameObject* go = GameObject::Create("Body");
    go->transform()->SetPositionAndRotation(at, facing);
    auto* a = go->AddComponent<Animator>();
    a->SetController(HumanoidController(ikPass));
    return a;
}

}  // namespace

TEST(Rigs, BonesAreMadeOnceAndCopiesReuseThem) {
    Engine engine;
    GameObject* hands = GameObject::Create("Hands");
    // The layer has to be set before the bones are made, because they take it over from the
    // animated object.
    hands->SetLayer(9);
    auto* a = hands->AddComponent<Animator>();
    a->SetController(AssetRef<AnimatorController>(Assets::Load<AnimatorController>("content/anim/hands.controller.json")));
    ASSERT_TRUE(a->controller());
    // No frame has run yet: the bones can be looked up as soon as the controller is set.
    Transform* pivot = a->FindBone("WeaponPivot");
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->parent(), a->GetBoneTransform(HumanBodyBones::RightHand));
    EXPECT_EQ(pivot->gameObject()->layer(), 9) << "bones take the animated object's layer";
    EXPECT_NE(pivot->parent()->GetComponent<RigBone>(), nullptr) << "bones carry their boxes";

    // A held item hangs from the pivot and follows the hand as it animates.
    GameObject* knife = GameObject::Create("Knife");
    knife->transform()->SetParent(pivot, false);
    a->Play("Attack1");
    // The parameter jumps from 0 to 0.5 between the two readings. One frame runs after each change
    // so that the pose has been applied before the knife's position is read.
    a->SetFloat("AnimationTime", 0.0f);
    engine.RunFrames(1);
    const Vector3 before = knife->transform()->position();
    a->SetFloat("AnimationTime", 0.5f);
    engine.RunFrames(1);
    EXPECT_GT(Vector3::Distance(before, knife->transform()->position()), 0.1f);

    // Copied after the bones and the knife exist, so the copy arrives with both. Its Animator must
    // bind those bones; making its own set would leave a second root under the object.
    GameObject* copy = Instantiate(hands);
    engine.RunFrames(1);
    EXPECT_EQ(copy->transform()->childCount(), 1) << "one ArmsRoot: the copy bound the bones it came with";
    auto* ca = copy->GetComponent<Animator>();
    ASSERT_NE(ca->FindBone("WeaponPivot"), nullptr);
    // Guards against the copy staying bound to the bones of the original, which have the same
    // names.
    EXPECT_TRUE(ca->FindBone("WeaponPivot")->IsChildOf(copy->transform()));
    EXPECT_EQ(ca->FindBone("WeaponPivot")->childCount(), 1) << "the copied knife";
}

TEST(HumanoidIK, OnAnimatorIKRunsOnlyForLayersWithTheIKPass) {
    Engine engine;
    Animator* off = Humanoid(false);
    Animator* on = Humanoid(true);
    // These two have no pins and serve just to record the calls.
    auto* pOff = off->gameObject()->AddComponent<Pinner>();
    auto* pOn = on->gameObject()->AddComponent<Pinner>();
    engine.RunFrames(3);
    EXPECT_TRUE(pOff->layers.empty());
    EXPECT_EQ(pOn->layers, (std::vector<int>{0, 0, 0})) << "once per frame, for layer 0";
    on->SetEnabled(false);
    engine.RunFrames(2);
    // The Pinner itself is still enabled, so the count stays at three because the Animator has
    // stopped calling it.
    EXPECT_EQ(pOn->layers.size(), 3u) << "a disabled animator runs no pass";
}

TEST(HumanoidIK, HandLandsOnAReachableTargetByWeight) {
    struct Case {
        Vector3 at;
        float yaw;
        float weight;
    };
    // The moved and turned bodies show that goals are world positions: the target is an offset in
    // the body's own frame, carried along by its place and yaw. The last two rows repeat the first
    // body at half and zero weight.
    const Case cases[] = {{{0, 0, 0}, 0, 1.0f}, {{5, 0, 3}, 90, 1.0f}, {{-2, 1, 7}, 200, 1.0f}, {{0, 0, 0}, 0, 0.5f}, {{0, 0, 0}, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("yaw " + std::to_string(c.yaw) + " weight " + std::to_string(c.weight));
        Engine engine;
        const Quaternion facing = Quaternion::Euler(0, c.yaw, 0);
        Animator* a = Humanoid(true, c.at, facing);
        engine.RunFrames(1);
        Transform* hand = a->GetBoneTransform(HumanBodyBones::RightHand);
        ASSERT_NE(hand, nullptr);
        // In front of the chest, within reach of the right shoulder.
        const Vector3 target = c.at + facing * Vector3(0.25f, 1.25f, 0.35f);
        auto* pin = a->gameObject()->AddComponent<Pinner>();
        pin->Add(AvatarIKGoal::RightHand, target, c.weight);
        engine.RunFrames(1);  // starts the pinner
        // A step of zero seconds poses the bones again without advancing the animation.
        a->Evaluate(0.0f);
        // Measures where the hand would be without the goal. The pinner is disabled so that it
        // cannot set the weight again, and the weight is cleared by hand in case the last pass
        // left one. The final Evaluate restores the pinned pose that the checks below read.
        const Vector3 animated = [&] {
            // The animated hand: the same pose without the goal.
            pin->SetEnabled(false);
            a->SetIKPositionWeight(AvatarIKGoal::RightHand, 0.0f);
            a->Evaluate(0.0f);
            const Vector3 p = hand->position();
            pin->SetEnabled(true);
            a->Evaluate(0.0f);
            return p;
        }();
        // Weight 0 expects the animated position, 1 the target and 0.5 the point midway between
        // them.
        const Vector3 expected = Vector3::Lerp(animated, target, c.weight);
        EXPECT_LT(Vector3::Distance(hand->position(), expected), 0.01f)
            << ToString(hand->position()) << " vs " << ToString(expected);
        // At full weight the expected point does not depend on the pose, so it can be compared
        // after the idle animation has moved on.
        if (c.weight == 1.0f) {
            engine.RunFrames(30);
            EXPECT_LT(Vector3::Distance(hand->position(), target), 0.01f) << "the pin holds frame after frame";
        }
        // The elbow still bends backward, the way the rig's pole says.
        const Vector3 elbow = a->GetBoneTransform(HumanBodyBones::RightLowerArm)->position();
        const Vector3 shoulder = a->GetBoneTransform(HumanBodyBones::RightUpperArm)->position();
        if (c.weight == 1.0f) {
            // Measures the elbow from the middle of the line between shoulder and hand; a negative
            // product with the body's forward puts it behind. At full weight the hand is at the
            // target, so the target can stand in for it.
            EXPECT_LT(Vector3::Dot(elbow - (shoulder + target) * 0.5f, facing * Vector3::forward()), 0.0f);
        }
    }
}

TEST(HumanoidIK, AnUnreachableTargetGetsTheArmStretchedTowardIt) {
    Engine engine;
    Animator* a = Humanoid(true);
    auto* pin = a->gameObject()->AddComponent<Pinner>();
    // Two units ahead of a body at the origin, far beyond an arm of 0.54.
    const Vector3 target(1.5f, 1.6f, 2.0f);
    pin->Add(AvatarIKGoal::RightHand, target, 1.0f);
    engine.RunFrames(3);
    Transform* shoulder = a->GetBoneTransform(HumanBodyBones::RightUpperArm);
    Transform* elbow = a->GetBoneTransform(HumanBodyBones::RightLowerArm);
    Transform* hand = a->GetBoneTransform(HumanBodyBones::RightHand);
    // Upper arm plus lower arm as the rig defines them; a change of those bone lengths in the rig
    // has to be carried over here.
    const float reach = 0.28f + 0.26f;
    EXPECT_NEAR(Vector3::Distance(shoulder->position(), hand->position()), reach, 2e-3f) << "straight arm";
    EXPECT_LT(Vector3::Angle(hand->position() - shoulder->position(), target - shoulder->position()), 0.5f)
        << "pointing at the target";
    // The length check alone would miss a slight bend: an elbow 2 degrees off the line shortens
    // the arm by about 0.0004, well inside its tolerance of 0.002.
    EXPECT_LT(Vector3::Angle(elbow->position() - shoulder->position(), target - shoulder->position()), 2.0f);
}

TEST(HumanoidIK, GoalsWithoutPositionsKeepTheAnimationAndRotationsApply) {
    Engine engine;
    Animator* a = Humanoid(true);
    engine.RunFrames(1);
    Transform* foot = a->GetBoneTransform(HumanBodyBones::LeftFoot);
    Transform* hand = a->GetBoneTransform(HumanBodyBones::LeftHand);
    a->Evaluate(0.0f);
    // Read before any goal exists, as the reference for the foot that later gets weight without a
    // target.
    const Vector3 footAnimated = foot->position();

    auto* pin = a->gameObject()->AddComponent<Pinner>();
    const Quaternion palm = Quaternion::Euler(0, 90, 30);
    // Feet at full weight with no target given; the left hand turned to a rotation goal.
    pin->Add(AvatarIKGoal::LeftFoot, {}, 1.0f, false);
    // The position weight is 0 and the rotation weight 1, so this also shows that the two act
    // independently.
    pin->Add(AvatarIKGoal::LeftHand, hand->position(), 0.0f, true, palm, 1.0f);
    engine.RunFrames(1);
    a->Evaluate(0.0f);
    EXPECT_LT(Vector3::Distance(foot->position(), footAnimated), 1e-4f);
    // Read from outside the pass, and compared exactly rather than within a tolerance.
    EXPECT_EQ(a->GetIKPosition(AvatarIKGoal::LeftFoot), foot->position()) << "an unset goal reads the animated effector";
    EXPECT_LT(Quaternion::Angle(hand->rotation(), palm), 0.1f);
}

TEST(HumanoidIK, LookAtTurnsTheHead) {
    Engine engine;
    Animator* a = Humanoid(true);
    engine.RunFrames(1);
    Transform* head = a->GetBoneTransform(HumanBodyBones::Head);
    // Equal x and z put the target 45 degrees to the side of a body facing along z, at roughly
    // head height.
    const Vector3 target(3.0f, 1.7f, 3.0f);
    // Set between frames instead of inside OnAnimatorIK; the next frame's pass picks the values
    // up.
    a->SetLookAtPosition(target);
    a->SetLookAtWeight(1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    engine.RunFrames(1);
    EXPECT_LT(Vector3::Angle(head->forward(), target - head->position()), 1.0f);
    a->SetLookAtWeight(1.0f, 0.0f, 1.0f, 0.0f, 0.9f);  // allowed 18 degrees
    engine.RunFrames(1);
    // With 18 of the 45 degrees allowed, 27 are left between the head and the target. The 3
    // degrees of slack are there because the exact angle depends on where the animated head is.
    EXPECT_NEAR(Vector3::Angle(head->forward(), target - head->position()), 45.0f - 18.0f, 3.0f);
}

TEST(TwoBoneIK, SolverOnABareChain) {
    Engine engine;
    GameObject* root = GameObject::Create("Root");
    GameObject* mid = GameObject::Create("Mid");
    GameObject* end = GameObject::Create("End");
    mid->transform()->SetParent(root->transform(), false);
    end->transform()->SetParent(mid->transform(), false);
    mid->transform()->SetLocalPosition({0, 0, 1});
    end->transform()->SetLocalPosition({0, 0, 1});  // straight: the pole picks the bend
    // Two bones of length 1 reach from 0 to 2, and these targets lie about 1.5, 1.5, 1.44 and 0.24
    // away. The chain is not reset in between, so each solve starts from the bend the previous one
    // left.
    for (Vector3 target : {Vector3(0, 0, 1.5f), Vector3(1, 1, 0.5f), Vector3(0, -1.2f, -0.8f), Vector3(0.2f, 0.1f, 0.1f)}) {
        SolveTwoBoneIK(*root->transform(), *mid->transform(), *end->transform(), target, Vector3::up());
        EXPECT_LT(Vector3::Distance(end->transform()->position(), target), 1e-3f) << ToString(target);
        EXPECT_NEAR(Vector3::Distance(root->transform()->position(), mid->transform()->position()), 1.0f, 1e-5f) << "bones keep their lengths";
    }
    // The loop leaves the chain bent. Identity rotations lay it straight along z again, so that
    // the side it bends to has to come from the pole.
    root->transform()->SetRotation(Quaternion::identity());
    mid->transform()->SetLocalRotation(Quaternion::identity());
    SolveTwoBoneIK(*root->transform(), *mid->transform(), *end->transform(), {0, 0, 1.2f}, Vector3::up());
    // With the end at 1.2 and both bones 1 long, the middle joint sits at z 0.6 and height 0.8,
    // the square root of 1 - 0.36.
    EXPECT_GT(mid->transform()->position().y, 0.5f) << "a straight limb bends toward the pole";
}
