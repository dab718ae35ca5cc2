// The pick-up sequence for every item type, as one table: the record it stores, the carried
// weapon it sets, what ends up in the hands, the sound, the 22 ms buzz and the toast.
#include "engine/base/Probe.h"
#include "engine/physics/SphereCollider.h"
#include "src/player/FPSHandsController.h"
#include "src/player/PickItem.h"
#include "src/player/PlayerController.h"
#include "src/ui/ToastNotification.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace nw {
namespace {

using playertest::PlayerTest;

// Each row of kPicks becomes one run of PickUps: it loads the player room, creates an object with
// a PickItem of the row's type, calls ItemPicked directly and compares every effect with the row.
// The event, record, sound, buzz and toast are read straight after the call, while the hands are
// read only after more frames. The probe channels are shared, so they are emptied just before the
// pick. The last test repeats a torch pick in a bare engine, to show which effects need no scene
// around them.
struct PickCase {
    PickItemType type;
    const char* toast;
    // Null is an expectation too: after such a pick none of the keys in kRecords may exist.
    const char* storedKey;  // the record it leaves, or null
    int weaponIndex;        // currentWeaponIndex afterwards (1 = unchanged fists)
    const char* held;       // the item asset in the hands afterwards
    const char* sound;
};

// The torch goes into the hands but leaves the weapon index at 1, which is why held and
// weaponIndex are separate columns.
const PickCase kPicks[] = {
    {PickItemType::Torch, "Torch Picked", "Torch_Picked", 1, "content/items/Torch.item.json", "PickObject"},
    {PickItemType::Fists, "Fists Picked", nullptr, 1, "content/items/Fists.item.json", "PickObject"},
    {PickItemType::Knife, "Knife Picked", nullptr, 2, "content/items/Knife.item.json", "PickObject"},
    {PickItemType::Axe, "Axe Picked", nullptr, 3, "content/items/Axe.item.json", "PickObject"},
    {PickItemType::HandGun, "HandGun Picked", nullptr, 4, "content/items/HandGun.item.json", "PickObject"},
    {PickItemType::Key, "Key Picked", "key_Picked", 1, "content/items/Fists.item.json", "PickKeys"},
    {PickItemType::Dool, "Dool Picked", nullptr, 1, "content/items/Fists.item.json", "PickObject"},
    {PickItemType::ScrewDriver, "ScrewDriver Picked", "ScrewDriver", 1, "content/items/Fists.item.json", "PickObject"},
    {PickItemType::Health, "Health Picked", nullptr, 1, "content/items/Fists.item.json", "PickObject"},
    {PickItemType::PaitentRecord, "PaitentRecord Picked", nullptr, 1, "content/items/Fists.item.json", "PickObject"},
    {PickItemType::Carkey, "Carkey Picked", nullptr, 1, "content/items/Fists.item.json", "PickObject"},
    {PickItemType::DrRoomAdress, "DrRoomAdress Picked", nullptr, 1, "content/items/Fists.item.json", "PickObject"},
    {PickItemType::MachinePassword, "MachinePassword Picked", nullptr, 1, "content/items/Fists.item.json", "PickObject"},
};

// The whole list is looked up after each pick, so a storedKey added to the table must be added
// here as well or it goes unchecked. The last two keys belong to no row and must stay absent
// throughout.
const char* const kRecords[] = {"Torch_Picked", "key_Picked", "ScrewDriver", "Selected_Weapon", "Level_Complete"};

class PickUps : public PlayerTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickUps, RecordSoundBuzzToastAndHands) {
    const PickCase& c = GetParam();
    LoadScene("tests/game/player/fixtures/PlayerRoom.scene.json");
    WaitGame(0.3);
    GameObject* go = GameObject::Create("Thing");
    go->transform()->SetPosition({0, 1, 5});
    go->AddComponent<SphereCollider>();
    auto* item = go->AddComponent<PickItem>();
    item->pickType = c.type;
    int raised = 0;
    item->event.AddListener([&] { ++raised; });
    // Drops whatever loading and settling left on the channels, so the single sound and the single
    // buzz below can only come from this pick.
    Probe::ClearAll();

    item->ItemPicked();
    EXPECT_TRUE(item->isPicked);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(ToastNotification::CurrentText(), c.toast);
    // The channel hears the effect's name and its clip's; one effect, the right one.
    std::vector<std::string> effects;
    for (const auto& s : Probe::Take("sound"))
        if (s == "PickObject" || s == "PickKeys") effects.push_back(s.get<std::string>());
    EXPECT_EQ(effects, std::vector<std::string>{c.sound});
    EXPECT_EQ(Probe::Take("vibration"), std::vector<nlohmann::json>{22});
    for (const char* key : kRecords) {
        // A null storedKey stops at the first operand, before it could reach the string
        // comparison. Wrapping key in std::string compares the text; two plain char pointers would
        // compare addresses.
        const bool expected = c.storedKey && std::string(key) == c.storedKey;
        EXPECT_EQ(Prefs::HasKey(key), expected) << key;
        if (expected) {
            EXPECT_EQ(Prefs::GetInt(key), 1);
        }
    }
    auto* player = Get<PlayerController>("player");
    EXPECT_EQ(player->currentWeaponIndex, c.weaponIndex);
    // The hands follow the pick over some frames, unlike the weapon index, which is already set
    // when ItemPicked returns.
    WaitGame(0.2);
    EXPECT_EQ(Get<FPSHandsController>("/Player/Hands")->heldItem.path(), c.held);
    // Not one to come back.
    WaitGame(10.5);
    EXPECT_FALSE(go->activeSelf());
}

// Names each case after its item type; GoogleTest needs these names to be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Player, PickUps, ::testing::ValuesIn(kPicks),
                         [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(PickItemTypeName(info.param.type)); });

TEST_F(PlayerTest, PickUpsWithoutAnyServiceOrHubStillRecordAndRaise) {
    StartEngine();
    GameObject* go = GameObject::Create("Torch");
    go->AddComponent<SphereCollider>();
    auto* item = go->AddComponent<PickItem>();
    item->pickType = PickItemType::Torch;
    EXPECT_TRUE(go->GetComponent<SphereCollider>()->isTrigger) << "an enabled pick-up is a trigger volume";
    int raised = 0;
    item->event.AddListener([&] { ++raised; });
    item->ItemPicked();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Prefs::GetInt("Torch_Picked"), 1) << "the torch record does not need the player hub";
    // The same pick buzzes in the room scene; here the channel stays empty while the event and the
    // record still come through.
    EXPECT_TRUE(Probe::Take("vibration").empty());
}

}  // namespace
}  // namespace nw
