// The five held-item assets of the game and the item file format: every pose and attack names
// a state the hands really have, every model spawns with the weapon part the player hub
// expects, and broken files are refused with the file, the field and the reason.
#include <fstream>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/scene/Assets.h"
#include "src/player/FPSItem.h"
#include "src/player/WeaponManager.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace nw {
namespace {

using playertest::PlayerTest;

// Loads held-item data from the game's files, from JSON in memory and from files written for the
// test, and compares it with tables of expected results. This helper lets the loops treat an
// item's four poses alike; it returns pointers into the item, so the item must outlive the list.
// The game's items are also checked against the hands' state machine and their spawned models,
// while the broken ones must fail to load with an error that names the place and the reason.
std::vector<const FPSItem::ItemPose*> PosesOf(const FPSItem& item) {
    return {&item.IdlePose, &item.RunPose, &item.AimPose, &item.ReloadPose};
}

// `name` is both the name the loaded item must report and the name of the test run. `weaponType`
// is compared only when `hasWeapon` is true.
struct ItemCase {
    const char* file;
    const char* name;
    size_t attacks;
    bool hasModel;
    bool hasWeapon;
    HandEquitTye weaponType;
};

// The rows cover different paths. Torch has no attacks, so the attack loops do nothing; Fists has
// no model and ends early; Knife and Axe spawn a model that must not carry a WeaponManager, so
// their weapon type is never read.
const ItemCase kItems[] = {
    {"content/items/Torch.item.json", "Torch", 0, true, true, HandEquitTye::Torch},
    {"content/items/Fists.item.json", "Fists", 3, false, false, HandEquitTye::HandGun},
    {"content/items/Knife.item.json", "Knife", 2, true, false, HandEquitTye::HandGun},
    {"content/items/Axe.item.json", "Axe", 2, true, false, HandEquitTye::HandGun},
    {"content/items/HandGun.item.json", "HandGun", 1, true, true, HandEquitTye::HandGun},
};

class GameItems : public PlayerTest, public ::testing::WithParamInterface<ItemCase> {};

// The item is loaded and its plain values are checked first; the engine is started only before
// game objects are needed. A bare object with the hands' controller is enough to ask which states
// exist.
TEST_P(GameItems, LoadWithStatesTheHandsHaveAndModelsThatSpawn) {
    const ItemCase& c = GetParam();
    std::string error;
    auto item = Assets::Load<FPSItem>(c.file, &error);
    ASSERT_TRUE(item) << error;
    EXPECT_EQ(item->name(), c.name);
    EXPECT_EQ(item->AttackAnimations.size(), c.attacks);
    EXPECT_EQ(item->HandsPivotBoneTransformName, "WeaponPivot");

    StartEngine();
    GameObject* hands = GameObject::Create("Hands");
    auto* animator = hands->AddComponent<Animator>();
    auto controller = Assets::Load<AnimatorController>("content/anim/hands.controller.json", &error);
    ASSERT_TRUE(controller) << error;
    animator->SetController(AssetRef<AnimatorController>(controller));
    for (const FPSItem::ItemPose* pose : PosesOf(*item))
        EXPECT_TRUE(animator->HasState(0, pose->HandsAnimationStateName)) << pose->HandsAnimationStateName;
    for (const auto& attack : item->AttackAnimations) {
        EXPECT_TRUE(animator->HasState(0, attack.HandsAnimatorAttackStateName)) << attack.HandsAnimatorAttackStateName;
        EXPECT_FALSE(attack.AnimationEvents.empty()) << "every attack tells the sound when it lands";
    }

    ASSERT_EQ(static_cast<bool>(item->ItemPrefab), c.hasModel);
    // Without a model there is nothing to spawn, and the checks above have already covered the
    // item's data.
    if (!c.hasModel) return;
    GameObject* model = item->ItemPrefab->Spawn(nullptr);
    ASSERT_NE(model, nullptr);
    auto* weapon = model->GetComponent<WeaponManager>();
    ASSERT_EQ(weapon != nullptr, c.hasWeapon);
    if (weapon) {
        EXPECT_EQ(weapon->weaponType, c.weaponType);
    }
    // A model's own state machine must know the states the item asks it for.
    if (auto* itemAnimator = model->GetComponentInChildren<Animator>(true)) {
        for (const FPSItem::ItemPose* pose : PosesOf(*item)) {
            // An empty name means that the item asks its model for no state in this pose, so there
            // is nothing to look up.
            if (!pose->ItemAnimationStateName.empty()) {
                EXPECT_TRUE(itemAnimator->HasState(0, pose->ItemAnimationStateName)) << pose->ItemAnimationStateName;
            }
        }
        for (const auto& attack : item->AttackAnimations) {
            if (!attack.ItemAnimatorAttackStateName.empty()) {
                EXPECT_TRUE(itemAnimator->HasState(0, attack.ItemAnimatorAttackStateName));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Player, GameItems, ::testing::ValuesIn(kItems),
                         [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, ItemFieldsStartAtTheirDefaults) {
    // With no "name" in the JSON, the name comes from the path without its folder and the whole
    // ".item.json" ending: "content/items/Plain.item.json" gives "Plain".
    const auto item = FPSItem::Parse(Json::object(), "content/items/Plain.item.json");
    EXPECT_EQ(item->name(), "Plain");
    EXPECT_FALSE(item->ItemPrefab);
    EXPECT_EQ(item->ItemAnimatorTimeParameter, "AnimationTime");
    EXPECT_FLOAT_EQ(item->MovementBounceVelocityLimit, 3);
    EXPECT_FLOAT_EQ(item->MovementBounceSpringStiffness, 250);
    EXPECT_FLOAT_EQ(item->MovementBounceSpringDamping, 30);
    for (const FPSItem::ItemPose* pose : PosesOf(*item)) {
        EXPECT_FLOAT_EQ(pose->AnimationStateBlendTime, 0.1f);
        EXPECT_FLOAT_EQ(pose->TransformSmoothDampTime, 0.1f);
        EXPECT_FLOAT_EQ(pose->MovementBounceStrength_Horizontal, 1);
        EXPECT_FLOAT_EQ(pose->MovementBounceStrength_Vertical, 1);
        EXPECT_FLOAT_EQ(pose->MovementBounceSpeed, 12);
    }
    EXPECT_FLOAT_EQ(item->ReloadPose.AnimationLength, 1);
    // One attack holding one empty event, so the defaults inside both list entries can be read. A
    // name given in the JSON wins over the path, which would have given "x".
    const auto withAttack = FPSItem::Parse(Json::parse(R"({"name": "Shown", "AttackAnimations": [{"AnimationEvents": [{}]}]})"),
                                           "x.item.json");
    EXPECT_EQ(withAttack->name(), "Shown");
    const auto& attack = withAttack->AttackAnimations.at(0);
    EXPECT_FLOAT_EQ(attack.AttackAnimationLength, 1);
    EXPECT_FLOAT_EQ(attack.AttackAnimationBlendTime, 0);
    EXPECT_EQ(attack.AnimationEvents.at(0).EventMessage, "Animation Event");
    EXPECT_FLOAT_EQ(attack.AnimationEvents.at(0).EventPosition, 0.5f);
}

// `label` serves twice, as the name of the file written and as the name of the test run. `path`
// and `problem` are searched for separately, so the wording around them may change.
struct BrokenCase {
    const char* label;
    const char* json;
    const char* path;     // the JSON path the error names
    const char* problem;  // and what it says about it
};

// In the first row a valid attack comes before the bad one, so the error must say [1] and a fixed
// index of 0 would fail. The misspelled "PositionOfset" is deliberate: it has to be reported and
// not skipped.
const BrokenCase kBroken[] = {
    {"ZeroAttackLength", R"({"AttackAnimations": [{}, {"AttackAnimationLength": 0}]})", "AttackAnimations[1].AttackAnimationLength",
     "greater than 0"},
    {"NegativeReloadLength", R"({"ReloadPose": {"AnimationLength": -1}})", "ReloadPose.AnimationLength", "greater than 0"},
    {"ZeroBounceLimit", R"({"MovementBounceVelocityLimit": 0})", "MovementBounceVelocityLimit", "greater than 0"},
    {"UnknownField", R"({"IdlePose": {"PositionOfset": [0, 0, 0]}})", "IdlePose.PositionOfset", "unknown field"},
    {"WrongType", R"({"RunPose": {"PositionOffset": "up"}})", "RunPose.PositionOffset", "[x, y, z]"},
    {"MissingModel", R"({"ItemPrefab": {"asset": "content/templates/no_such_model.json"}})", "ItemPrefab", "no_such_model.json"},
    {"EmptyName", R"({"name": ""})", "name", "non-empty string"},
    {"NotAnObject", R"([1, 2])", "", "item object"},
};

class BrokenItems : public PlayerTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenItems, AreRefusedNamingFileFieldAndReason) {
    const BrokenCase& c = GetParam();
    const std::filesystem::path file = dir_ / (std::string(c.label) + ".item.json");
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
    // stream still open here could leave the file empty when it is loaded below.
    std::ofstream(file) << c.json;
    std::string error;
    EXPECT_FALSE(Assets::Load<FPSItem>(file.string(), &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Player, BrokenItems, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.label); });

TEST_F(PlayerTest, AnItemFileThatIsNotJsonSaysWhere) {
    const std::filesystem::path file = dir_ / "Bad.item.json";
    // The text ends inside an inner object, so parsing fails before any field can be checked. The
    // error can then name no field and has to give the file and a line instead.
    std::ofstream(file) << "{ \"IdlePose\": { ";
    std::string error;
    EXPECT_FALSE(Assets::Load<FPSItem>(file.string(), &error));
    EXPECT_NE(error.find("Bad.item.json"), std::string::npos) << error;
    EXPECT_NE(error.find("line"), std::string::npos) << error;
}

}  // namespace
}  // namespace nw
