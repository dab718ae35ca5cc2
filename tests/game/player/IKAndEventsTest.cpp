// Hand IK's goal weights read from the animator, and the message event list's bindings: which
// take the raised text, which keep a fixed one, what a copy keeps, and what a scene may not say.
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/scene/SceneManager.h"
#include "src/player/FPSHandsController.h"
#include "src/player/IKControl.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace nw {
namespace {

using playertest::PlayerTest;

// Reads IK weights off an animator between frames, and raises, copies, saves and loads the hands'
// event bindings. The IK test walks one character through off, on, off and disabled, and each
// stage starts from the weights the stage before left behind, so its steps cannot be reordered.
// The event tests share one scene builder that differs only in the bindings put into it, which
// lets the valid list and the faulty ones take the same loading path.
struct Weights {
    float rightHand, leftHand, rightFoot, leftFoot;
};

// The result is a copy of the weights at the time of the call, so it has to be read again after
// the frames that may change them. The values follow the field order of Weights.
Weights Read(const Animator& a) {
    return {a.GetIKPositionWeight(AvatarIKGoal::RightHand), a.GetIKPositionWeight(AvatarIKGoal::LeftHand),
            a.GetIKPositionWeight(AvatarIKGoal::RightFoot), a.GetIKPositionWeight(AvatarIKGoal::LeftFoot)};
}

// Only the right hand has a target in this scene, yet switching IK on raises all four goals to
// weight 1. Switching it off returns just the right hand to 0, and the other three keep the 1 from
// the earlier pass.
TEST_F(PlayerTest, IKPinsAllFourGoalsAndReleasingLetsGoOfTheRightHandOnly) {
    LoadSceneJson(Json::parse(R"({ "name": "IK", "objects": [
        { "id": "target", "name": "Target", "position": [0.3, 1.1, 0.3], "rotation": [0, 45, 0] },
        { "id": "body", "name": "Body", "components": [
            { "type": "Animator", "fields": { "controller": { "asset": "content/anim/cutscene_body.controller.json" } } },
            { "type": "IKControl", "fields": { "player": { "ref": "body" }, "IKPoints": { "rightHand": { "ref": "target" } } } } ] } ] })"));
    auto* ik = Get<IKControl>("body");
    auto* animator = Get<Animator>("body");
    // The scene sets no animator on the control, so it must have found the one on its own object.
    // Both this and the shared instance are ready before the first frame runs.
    EXPECT_EQ(ik->animator.get(), animator);
    EXPECT_EQ(IKControl::instance.get(), ik);
    Frames(2);
    Weights w = Read(*animator);
    EXPECT_EQ(w.rightHand + w.leftHand + w.rightFoot + w.leftFoot, 0) << "off: nothing pinned";
    ik->ikActive = true;
    Frames(1);
    w = Read(*animator);
    for (float v : {w.rightHand, w.leftHand, w.rightFoot, w.leftFoot}) EXPECT_FLOAT_EQ(v, 1);
    for (AvatarIKGoal g : {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftFoot})
        EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(g), 1);
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::RightHand), Vector3(0.3f, 1.1f, 0.3f));
    EXPECT_EQ(animator->GetIKRotation(AvatarIKGoal::RightHand), Quaternion::Euler(0, 45, 0));
    ik->ikActive = false;
    Frames(1);
    w = Read(*animator);
    EXPECT_FLOAT_EQ(w.rightHand, 0);
    EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::RightHand), 0);
    EXPECT_FLOAT_EQ(w.leftHand, 1);
    EXPECT_FLOAT_EQ(w.rightFoot, 1);
    EXPECT_FLOAT_EQ(w.leftFoot, 1);
    // A disabled state machine on the character: the pass changes nothing.
    ik->ikActive = true;
    // The right hand is at 0 from the release above, so a pass that ignored the disabled animator
    // would show as 1. Calling the pass directly means the check does not depend on the animator
    // starting it.
    animator->SetEnabled(false);
    ik->OnAnimatorIK(0);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 0);
}

Json EventScene(const Json& bindings) {
    Json scene = Json::parse(R"({ "name": "Events", "objects": [
        { "id": "cam", "name": "Camera" },
        { "id": "hands", "name": "Hands", "components": [ { "type": "FPSHandsController", "fields": {
            "handsParentTransform": { "ref": "cam" }, "handsTransform": { "ref": "hands" } } } ] } ] })");
    // `bindings` has to be the whole array, since it becomes the field's value as it is. Its
    // entries can target "hands", the id of the object that owns the list.
    scene["objects"][1]["components"][0]["fields"]["OnAnimationEvent"] = bindings;
    return scene;
}

TEST_F(PlayerTest, MessageBindingsTakeTheRaisedTextUnlessTheyFixTheirOwn) {
    LoadSceneJson(EventScene(Json::parse(R"([
        { "target": "hands", "component": "FPSHandsController", "method": "DebugLogAnimationEvent" },
        { "target": "hands", "component": "FPSHandsController", "method": "DebugLogAnimationEvent", "arg": "fixed text" },
        { "target": "hands", "component": "FPSHandsController", "method": "ActiveAttack" } ])")));
    auto* hands = Get<FPSHandsController>("hands");
    // Cleared first so that the third binding leaves a visible result: ActiveAttack sets it to
    // true again.
    hands->canAttack = false;
    hands->OnAnimationEvent.Invoke("Swing");
    hands->OnAnimationEvent.Invoke("Hit");
    EXPECT_TRUE(Logged(LogLevel::Info, "FPSHandsController.DebugLogAnimationEvent(): Swing"));
    EXPECT_TRUE(Logged(LogLevel::Info, "FPSHandsController.DebugLogAnimationEvent(): Hit"));
    EXPECT_EQ(CountLogged("DebugLogAnimationEvent(): fixed text"), 2);
    EXPECT_TRUE(hands->canAttack);
    // Counts raises and not the methods called: two Invoke calls over three bindings give 2, not
    // 6.
    EXPECT_EQ(hands->OnAnimationEvent.raiseCount(), 2u);

    // A copy of the hands keeps which bindings take the text, pointed at the copy.
    GameObject* copy = Instantiate(hands->gameObject());
    auto* copied = copy->GetComponent<FPSHandsController>();
    // One flag per binding, in list order. Only the first takes the raised text: the second has
    // its own, and ActiveAttack has no parameter to receive one. The next check indexes the list,
    // so a wrong size must stop the test here.
    ASSERT_EQ(copied->OnAnimationEvent.passMessage(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(copied->OnAnimationEvent.bindings()[0].target.get(), copy);
    copied->OnAnimationEvent.Invoke("Copied");
    EXPECT_TRUE(Logged(LogLevel::Info, "DebugLogAnimationEvent(): Copied"));
    // Saved as authored: the text last passed is not written back.
    const Json saved = Codec<MessageEventList>::Save(hands->OnAnimationEvent, SaveContext{});
    EXPECT_FALSE(saved[0].contains("arg"));
    EXPECT_EQ(saved[1]["arg"], "fixed text");
}

// `label` becomes part of the test's name, so it may hold only letters, digits and underscores and
// must be unique. `says` is a fragment that the error has to contain, not the full message.
struct BadBinding {
    const char* label;
    const char* binding;
    const char* says;
};

class BadMessageBindings : public PlayerTest, public ::testing::WithParamInterface<BadBinding> {};

TEST_P(BadMessageBindings, AreSceneLoadErrors) {
    StartEngine();
    // The single binding is wrapped in an array, which is why the error is expected to name entry
    // [0].
    const Json scene = EventScene(Json::array({Json::parse(GetParam().binding)}));
    // A bad binding makes the load return false and leaves its reason in lastError(), so the text
    // has to be read after this call.
    EXPECT_FALSE(engine_->scenes().LoadSceneJsonNow(scene, "bad events"));
    const std::string error = engine_->scenes().lastError();
    EXPECT_NE(error.find("OnAnimationEvent[0]"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Player, BadMessageBindings,
                         ::testing::Values(
                             BadBinding{"UnknownMethod", R"({"target": "hands", "component": "FPSHandsController", "method": "Juggle"})",
                                        "no bindable method \"Juggle\""},
                             BadBinding{"UnknownTarget", R"({"target": "nobody", "component": "FPSHandsController", "method": "ActiveAttack"})",
                                        "no object with id \"nobody\""},
                             BadBinding{"ArgumentForNoArgument",
                                        R"({"target": "hands", "component": "FPSHandsController", "method": "ActiveAttack", "arg": "x"})",
                                        "takes no argument"},
                             BadBinding{"WrongArgumentKind",
                                        R"({"target": "hands", "component": "FPSHandsController", "method": "DebugLogAnimationEvent", "arg": 3})",
                                        "string"}),
                         [](const ::testing::TestParamInfo<BadBinding>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace nw
