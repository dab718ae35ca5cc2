// Item selection's announcements, the player hub's idle states and hand looks, and the hub's
// lookups when parts of the scene are missing.
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/input/Input.h"
#include "engine/io/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "src/player/FPSItemSelector.h"
#include "src/player/PlayerController.h"
#include "src/player/PlayerHub.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace nw {
namespace {

using playertest::PlayerTest;

// The selector tests run on this small scene, which has hands and four options on the keys 1 to 4
// but no player; the fourth option has no item. They listen to OnItemSelected and compare what was
// announced with what the hands controller holds. The idle-state test builds an animator and a hub
// by hand in an empty engine. The hand-look and hub tests load the full player room, whose
// start-up reads stored preferences, so these must be written before the first frame runs.
Json SelectorScene() {
    return Json::parse(R"({ "name": "Select", "objects": [
        { "id": "cam", "name": "Camera" },
        { "id": "hands", "name": "Hands", "components": [
            { "type": "FPSHandsController", "fields": { "handsParentTransform": { "ref": "cam" }, "handsTransform": { "ref": "hands" } } },
            { "type": "FPSItemSelector", "fields": {
                "handsController": { "ref": "hands", "component": "FPSHandsController" },
                "SelectionOptions": [
                    { "InputKey": "Alpha1", "ItemAsset": { "asset": "content/items/Torch.item.json" } },
                    { "InputKey": "Alpha2", "ItemAsset": { "asset": "content/items/Fists.item.json" } },
                    { "InputKey": "Alpha3", "ItemAsset": { "asset": "content/items/Knife.item.json" } },
                    { "InputKey": "Alpha4", "ItemAsset": null } ] } } ] } ] })");
}

TEST_F(PlayerTest, EverySelectionIsAnnouncedOnceAndSeveralKeysEndOnTheLastInListOrder) {
    LoadSceneJson(SelectorScene());
    auto* selector = Get<FPSItemSelector>("hands");
    auto* hands = Get<FPSHandsController>("hands");
    // Holds addresses of entries in the selector's own list, so a match proves which option was
    // announced and not merely an equal one. The list must not grow or shrink while these are
    // compared.
    std::vector<const InputItemOption*> heard;
    // Attached before the first frame, because the start selection is announced during it.
    selector->OnItemSelected.AddListener([&](const InputItemOption& o) { heard.push_back(&o); });
    Frames(1);
    ASSERT_EQ(heard.size(), 1u) << "the first option at start";
    EXPECT_EQ(heard[0], &selector->SelectionOptions[0]);
    EXPECT_EQ(hands->heldItem.path(), "content/items/Torch.item.json");

    heard.clear();
    Input::Press(KeyCode::Alpha3);
    Frames(1);
    EXPECT_EQ(heard, (std::vector<const InputItemOption*>{&selector->SelectionOptions[2]}));

    Frames(1);  // the pressed key comes up
    heard.clear();
    // The keys are given as 2, 1, 3 on purpose: the announcements must still come as options 0, 1,
    // 2, and the last of them, the knife, stays in the hands.
    Input::SetHeld({KeyCode::Alpha2, KeyCode::Alpha1, KeyCode::Alpha3});  // all down in one frame
    Frames(1);
    EXPECT_EQ(heard, (std::vector<const InputItemOption*>{&selector->SelectionOptions[0], &selector->SelectionOptions[1],
                                                          &selector->SelectionOptions[2]}));
    EXPECT_EQ(hands->heldItem.path(), "content/items/Knife.item.json");
    Input::SetHeld({});
    Frames(1);

    heard.clear();
    // Indices count from zero, so 3 is the option whose asset is null. The held item is cleared
    // within the call; the object in the hands is checked two frames later.
    selector->EquitItem(3);
    EXPECT_EQ(heard.size(), 1u) << "an option without an item still selects";
    EXPECT_FALSE(hands->heldItem);
    Frames(2);
    EXPECT_FALSE(hands->heldItemTransform);
}

TEST_F(PlayerTest, EquitItemWithoutHandsOrOutsideTheListIsReportedAndChangesNothing) {
    LoadSceneJson(SelectorScene());
    // Uses up the start selection before the listener is attached, so heard counts only what this
    // test causes.
    Frames(1);
    auto* selector = Get<FPSItemSelector>("hands");
    int heard = 0;
    selector->OnItemSelected.AddListener([&](const InputItemOption&) { ++heard; });
    // With four options the valid range is 0 to 3; -1 and 4 are the nearest values outside it.
    selector->EquitItem(-1);
    selector->EquitItem(4);
    EXPECT_TRUE(Logged(LogLevel::Error, "FPSItemSelector.EquitItem(): no option 4 (the list has 4)"));
    // Index 1 is in range, so with the hands removed the call gets past the range check and ends
    // at the missing controller.
    selector->handsController.reset();
    selector->EquitItem(1);
    EXPECT_TRUE(Logged(LogLevel::Error, "FPSItemSelector.EquitItem(): handsController == null"));
    EXPECT_EQ(heard, 0);
    Input::Press(KeyCode::Alpha2);
    Frames(1);
    EXPECT_EQ(heard, 1) << "key selection just skips the missing hands";
}

struct IdleCase {
    PickItemType item;
    const char* state;
};

TEST_F(PlayerTest, PlayAnimationShowsTheIdleStateOfTheItem) {
    StartEngine();
    GameObject* body = GameObject::Create("Body");
    auto* animator = body->AddComponent<Animator>();
    std::string error;
    auto controller = Assets::Load<AnimatorController>("content/anim/cutscene_body.controller.json", &error);
    ASSERT_TRUE(controller) << error;
    animator->SetController(AssetRef<AnimatorController>(controller));
    auto* hub = GameObject::Create("Hub")->AddComponent<PlayerController>();
    const IdleCase cases[] = {{PickItemType::Torch, "Flashlight_Idle"}, {PickItemType::Fists, "Fists_Idle"},
                              {PickItemType::Knife, "KombatKnife_Idle"}, {PickItemType::Axe, "Axe_Idle"},
                              {PickItemType::HandGun, "Fists_Idle"},      {PickItemType::Key, "Fists_Idle"}};
    // One animator serves all rows and no frame runs in between, so the new state must be readable
    // as soon as PlayAnimation returns.
    for (const IdleCase& c : cases) {
        hub->PlayAnimation(animator, c.item);
        EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, c.state) << PickItemTypeName(c.item);
        EXPECT_TRUE(animator->HasState(0, c.state));
    }
    // Without an item argument the hub uses currentEquit. The loop ended on Fists_Idle, so
    // Axe_Idle can only come from this call.
    hub->currentEquit = PickItemType::Axe;
    hub->PlayAnimation(animator);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Axe_Idle");
    hub->PlayAnimation(nullptr);  // harmless
}

struct LookCase {
    int storedLevel;
    bool bloody;
};

class HandLook : public PlayerTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(HandLook, HandsAreBloodyFromLevelIndexThree) {
    // Stored before the scene loads, so the hub's start-up finds the level when it chooses the
    // hands' material.
    Prefs::SetInt("Level_Complete", GetParam().storedLevel);
    LoadScene("tests/game/player/fixtures/PlayerRoom.scene.json");
    Frames(2);
    auto* player = Get<PlayerController>("player");
    auto* glove = player->handrender.get();
    ASSERT_NE(glove, nullptr);
    // Compares with the hub's own two materials, so the scene may change their colours without
    // breaking the test.
    const Material& expected = GetParam().bloody ? player->bloodyMat : player->simpleMat;
    EXPECT_EQ(glove->material.color, expected.color);
    EXPECT_EQ(glove->material.texture, expected.texture);
}

// 2 and 3 sit on either side of the switch; 0 and 5 show that the look holds further out.
INSTANTIATE_TEST_SUITE_P(Player, HandLook, ::testing::Values(LookCase{0, false}, LookCase{2, false}, LookCase{3, true}, LookCase{5, true}));

TEST_F(PlayerTest, HubLookupsReadNoneWithoutAHub) {
    StartEngine();
    EXPECT_EQ(HubGameplay(), nullptr);
    EXPECT_EQ(HubPlayer(), nullptr);
    // StartEngine builds the new engine before the assignment destroys the old one; resetting
    // first keeps the two from being alive together.
    engine_.reset();
    // With the hub: the start-up sets the look speed from the stored Aim_Value.
    LoadScene("tests/game/player/fixtures/PlayerRoom.scene.json");
    // Loading runs no frame by itself, so this value is in place before the start-up in the wait
    // below reads it.
    Prefs::SetFloat("Aim_Value", 4.0f);
    WaitGame(0.3);
    EXPECT_EQ(HubPlayer(), Get<PlayerController>("player"));
    EXPECT_FLOAT_EQ(Get<PlayerController>("player")->characterController->cameraMouseSensitivity, 4.0f);
}

}  // namespace
}  // namespace nw
