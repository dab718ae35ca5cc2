// The hands controller's own rules that scenarios cannot read: the bounce stays bounded and
// settles, time scale 0 holds everything that counts frame time, and the warnings repeat or not
// exactly as the hands' authors expect.
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "src/player/FPSHandsController.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace nw {
namespace {

using playertest::PlayerTest;

// Runs the hands controller in small scenes built from JSON and then reads its public fields and
// the log. One scene stands the whole player on a floor for the walking test; the other has only a
// camera and the hands, with settings a test can replace. A scene has to be loaded before its
// component can be fetched, and input takes effect only once a frame has run. Where a test counts
// warnings, the number of frames it runs is part of the expected result.
Json PlayerScene() {
    return Json::parse(R"({ "name": "Walk", "objects": [
        { "id": "floor", "name": "Floor", "position": [0, -0.5, 0], "scale": [200, 1, 200],
          "components": [ { "type": "BoxCollider" } ] },
        { "template": "content/templates/player.json", "id": "player", "position": [0, 0, -90] } ] })");
}

// A hands object alone: a reference object, the hands with their state machine, and `fields`
// merged into the hands controller's settings.
Json HandsScene(const Json& fields) {
    Json hands = Json::parse(R"({ "heldItem": { "asset": "tests/game/player/fixtures/ThreeAttacks.item.json" },
        "handsParentTransform": { "ref": "cam" }, "handsTransform": { "ref": "hands" },
        "handsAnimator": { "ref": "hands", "component": "Animator" } })");
    // Keys in `fields` replace the defaults of the same name: {"handsTransform": null} clears that
    // one reference and keeps the other three settings, and an empty object changes nothing.
    hands.update(fields);
    Json scene = Json::parse(R"({ "name": "Hands", "objects": [
        { "id": "cam", "name": "Camera", "position": [0, 1.7, 0] },
        { "id": "hands", "name": "Hands", "components": [
            { "type": "Animator", "fields": { "controller": { "asset": "content/anim/hands.controller.json" } } },
            { "type": "FPSHandsController" } ] } ] })");
    // The indices follow the literal above: object 1 is the hands and its component 1 is the
    // controller, after the Animator. Reordering either list would send the settings elsewhere.
    scene["objects"][1]["components"][1]["fields"] = hands;
    return scene;
}

TEST_F(PlayerTest, WalkingBounceStaysSmallAndSettlesWhenTheBodyStops) {
    LoadSceneJson(PlayerScene());
    WaitGame(0.5);
    auto* hands = Get<FPSHandsController>("/Player/Hands");
    // The bounce settings belong to the held item, so the limits below hold for the fists and the
    // test stops if the player starts with something else.
    ASSERT_EQ(hands->heldItem.path(), "content/items/Fists.item.json");
    EXPECT_FLOAT_EQ(hands->movementBouncePositionOffset.magnitude(), 0) << "no bounce standing still";
    Input::SetAxis("Vertical", 1);
    float largest = 0, smallestY = 0, largestY = 0;
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        const Vector2 b = hands->movementBouncePositionOffset;
        // This has to come before the running maximum and minimum. std::max(largest, NaN) returns
        // `largest`, because comparisons with NaN are false, so a broken frame would leave no
        // trace in the extremes checked after the loop.
        ASSERT_TRUE(std::isfinite(b.x) && std::isfinite(b.y)) << "frame " << i;
        largest = std::max(largest, b.magnitude());
        smallestY = std::min(smallestY, b.y);
        largestY = std::max(largestY, b.y);
    }
    EXPECT_GT(largest, 0.001f) << "the hands do move while walking";
    EXPECT_LT(largest, 0.05f) << "and stay in front of the camera";
    EXPECT_LT(smallestY, 0) << "the vertical term swings both ways";
    EXPECT_GT(largestY, 0);
    Input::SetAxis("Vertical", 0);
    WaitGame(0.5);
    EXPECT_LT(hands->movementBouncePositionOffset.magnitude(), 1e-5f) << "the spring brings it back";
}

TEST_F(PlayerTest, TimeScaleZeroHoldsRoutinesBounceAndSmoothing) {
    LoadSceneJson(HandsScene(Json::object()));
    Frames(2);
    auto* hands = Get<FPSHandsController>("hands");
    Input::Press(KeyCode::Mouse0);
    Frames(1);
    ASSERT_TRUE(hands->IsAttacking());
    const Vector3 offset = hands->handsPositionOffset;
    // Frames still run after this, 120 of them, but they carry no game time. Anything that moved
    // on per frame instead of per elapsed second would show up in the checks below.
    Time::SetTimeScale(0);
    Frames(120);
    EXPECT_TRUE(hands->IsAttacking()) << "no frame time, no progress";
    EXPECT_TRUE(hands->triggeredAnimationEvents.empty());
    EXPECT_EQ(hands->handsPositionOffset, offset);
    EXPECT_FALSE(hands->canAttack) << "the cooldown waits in game time too";
    Time::SetTimeScale(1);
    WaitGame(1.05);
    EXPECT_FALSE(hands->IsAttacking());
    // The event is recorded exactly once, and the record can still be read after the attack has
    // ended.
    EXPECT_EQ(hands->triggeredAnimationEvents, std::vector<int>{0});
}

TEST_F(PlayerTest, MissingHandsObjectWarnsEveryFrame) {
    LoadSceneJson(HandsScene(Json::parse(R"({ "handsTransform": null })")));
    Frames(5);
    EXPECT_EQ(CountLogged("FPSHandsController.updateHandsPosition(): handsTransform == null - exiting early"), 5);
    EXPECT_TRUE(Logged(LogLevel::Warning, "handsTransform == null"));
}

TEST_F(PlayerTest, MissingReferenceObjectWarnsEveryFrameAndTheRestStillRuns) {
    LoadSceneJson(HandsScene(Json::parse(R"({ "handsParentTransform": null })")));
    Frames(4);
    // The count is taken before the attack frame, which would add a fifth warning.
    EXPECT_EQ(CountLogged("FPSHandsController.updateHandsPosition(): handsParentTransform == null - exiting early"), 4);
    Input::Press(KeyCode::Mouse0);
    Frames(1);
    EXPECT_TRUE(Get<FPSHandsController>("hands")->IsAttacking());
}

TEST_F(PlayerTest, MissingPivotBoneWarnsOncePerItemChange) {
    // The camera object stands in for the hands because it has no child called WeaponPivot, so the
    // search for the bone fails while the hands reference itself is valid.
    LoadSceneJson(HandsScene(Json::parse(R"({ "heldItem": { "asset": "content/items/Knife.item.json" },
        "handsTransform": { "ref": "cam" } })")));
    Frames(5);
    EXPECT_EQ(CountLogged("FPSHandsController.validateHeldItem(): hands pivot bone not found with name WeaponPivot"), 1);
    auto* hands = Get<FPSHandsController>("hands");
    ASSERT_TRUE(hands->heldItemTransform);
    EXPECT_EQ(hands->heldItemTransform->parent(), nullptr) << "the model stays where it was spawned";
    // A second item with a model repeats the search, which raises the total from one to two
    // however many frames pass.
    hands->SetHeldItem(AssetRef<FPSItem>(Assets::Load<FPSItem>("content/items/Axe.item.json")));
    Frames(3);
    EXPECT_EQ(CountLogged("hands pivot bone not found"), 2);
}

TEST_F(PlayerTest, MissingStateWarnsOncePerRequestedChange) {
    LoadSceneJson(HandsScene(Json::object()));
    auto* hands = Get<FPSHandsController>("hands");
    const auto item = std::make_shared<FPSItem>();
    item->IdlePose.HandsAnimationStateName = "Juggle";
    item->AimPose.HandsAnimationStateName = "Idle";
    hands->SetHeldItem(AssetRef<FPSItem>(item));
    Frames(6);
    EXPECT_EQ(CountLogged("FPSHandsController.playHandsAnimation(): hands animator does not have state 'Juggle'"), 1);
    hands->IsAiming = true;
    Frames(2);
    hands->IsAiming = false;
    Frames(2);
    // Aiming asks for "Idle", which exists, and letting go asks for "Juggle" again. That is a new
    // request, so a second warning joins the first, while the frames in between add none.
    EXPECT_EQ(CountLogged("does not have state 'Juggle'"), 2);
    EXPECT_EQ(hands->handsAnimator->GetCurrentAnimatorStateInfo(0).name, "Idle") << "the machine kept the state it had";
}

TEST_F(PlayerTest, WithoutHandsStateMachineRoutinesStillRunAndFireEvents) {
    // The binding has no "arg", so the method logs whatever text the attack raises; finding "Hit"
    // in the log proves the event fired without an animator.
    LoadSceneJson(HandsScene(Json::parse(R"({ "handsAnimator": null,
        "OnAnimationEvent": [ { "target": "hands", "component": "FPSHandsController", "method": "DebugLogAnimationEvent" } ] })")));
    Frames(2);
    Input::Press(KeyCode::Mouse0);
    Frames(1);
    auto* hands = Get<FPSHandsController>("hands");
    EXPECT_TRUE(hands->IsAttacking());
    EXPECT_TRUE(hands->currentHandsAnimationState.empty());
    WaitGame(0.6);
    EXPECT_TRUE(Logged(LogLevel::Info, "FPSHandsController.DebugLogAnimationEvent(): Hit"));
}

TEST_F(PlayerTest, CodeListenersHearTheEventMessages) {
    LoadSceneJson(HandsScene(Json::object()));
    auto* hands = Get<FPSHandsController>("hands");
    std::vector<std::string> heard;
    // Messages are appended as they arrive, so the comparison at the end checks their order and
    // their number together.
    hands->OnAnimationEvent.AddMessageListener([&](const std::string& m) { heard.push_back(m); });
    Frames(2);
    Input::Press(KeyCode::R);
    WaitGame(1.3);
    EXPECT_EQ(heard, (std::vector<std::string>{"MagazineOut", "MagazineIn"}));
}

TEST_F(PlayerTest, ReadOnlyViewsRefuseWrites) {
    LoadSceneJson(HandsScene(Json::object()));
    Frames(1);
    auto* hands = Get<FPSHandsController>("hands");
    // Looks the field up by name in the type's own description and loads a value through it, as
    // data would be loaded. The refusal is a warning and leaves the value false; it is not a load
    // error.
    const FieldInfo* f = hands->type().FindField("IsAttacking");
    ASSERT_NE(f, nullptr);
    LoadContext ctx;
    f->load(hands, Json(true), ctx, "IsAttacking");
    EXPECT_FALSE(hands->IsAttacking());
    EXPECT_TRUE(Logged(LogLevel::Warning, "FPSHandsController: IsAttacking is read-only"));
}

}  // namespace
}  // namespace nw
