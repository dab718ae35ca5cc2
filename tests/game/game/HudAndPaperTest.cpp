// The HUD icons that follow the held item, the switch button, and the guide paper's typing.
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Text.h"
#include "src/game/GameManager.h"
#include "src/game/GamepalyManager.h"
#include "src/game/Levelinfo.h"
#include "src/enemies/AIPlayer.h"
#include "src/enemies/AiPlayerHealth.h"
#include "src/enemies/AIPlayerManager.h"
#include "tests/game/game/GameTestSupport.h"

using namespace nw;
using nw::gametest::FreshInstall;

namespace {

// Drives the gameplay manager's HUD, guide paper, level list and win check in the loaded gameplay
// scene, and reads the results from scene objects, the store and the log. The Hud fixture hands
// the manager one-pixel pictures whose names show which list entry was chosen. The Mission fixture
// stores a progress of 2 before loading, closes the objective and keeps level2, to which its tests
// add zombies. The tests on the plain FreshInstall cover a level without a hub, the hub across
// scene changes and broken level lists.
class Hud : public FreshInstall {
protected:
    void SetUp() override {
        FreshInstall::SetUp();
        LoadScene("content/scenes/GamePlay.scene.json");
        gp_ = Get<GamepalyManager>("gpm");
        // The order of both lists matters, because the manager picks by position. The item list
        // begins with the torch and the weapon list with the fists, so the same thing sits one
        // place lower among the weapons: the handgun is item 4 but weapon 3.
        for (const char* n : {"torch", "fists", "knife", "axe", "handgun"}) items_.push_back(Pic(std::string("item-") + n));
        for (const char* n : {"fists", "knife", "axe", "handgun"}) weapons_.push_back(Pic(std::string("weapon-") + n));
        gp_->itemSprites = items_;
        gp_->weaponSprites = weapons_;
    }
    static AssetRef<Picture> Pic(const std::string& name) {
        return AssetRef<Picture>(Picture::FromPixels(1, 1, {255, 255, 255, 255}, name));
    }
    std::string NextIcon() const {
        // A missing image or sprite gives an empty name, so a comparison fails with a readable
        // message instead of following a null pointer.
        auto* img = gp_->nextSwicthItem.get();
        return img && img->sprite ? img->sprite->name() : "";
    }
    std::string WeaponIcon() const {
        auto* img = gp_->weaponImage.get();
        return img && img->sprite ? img->sprite->name() : "";
    }
    GamepalyManager* gp_ = nullptr;
    std::vector<AssetRef<Picture>> items_, weapons_;
};

TEST_F(Hud, NextItemIconAndSwitchButton) {
    struct Case {
        bool torchPicked;
        PickItemType held;
        int carried;
        const char* icon;
    };
    // With anything but the torch in hand, the icon shows the torch if it was picked and the fists
    // if not; the carried number plays no part. With the torch in hand, the carried number is the
    // position in the item list: 2 gives the knife, 4 the handgun.
    const std::vector<Case> cases = {
        {false, PickItemType::Fists, 1, "item-fists"},   // no torch: a switch brings the fists
        {false, PickItemType::Axe, 3, "item-fists"},
        {true, PickItemType::Fists, 1, "item-torch"},
        {true, PickItemType::HandGun, 4, "item-torch"},
        {true, PickItemType::Torch, 2, "item-knife"},     // holding the torch: the carried weapon
        {true, PickItemType::Torch, 4, "item-handgun"},
        {false, PickItemType::Torch, 1, "item-fists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PickItemTypeName(c.held)) + (c.torchPicked ? " torch picked" : " no torch"));
        // The key is set or deleted for each case, so no case inherits the state of the one before
        // it.
        if (c.torchPicked)
            store_.SetInt("Torch_Picked", 1);
        else
            store_.DeleteKey("Torch_Picked");
        gp_->UpdateNextSwicthItem(c.held, c.carried);
        EXPECT_EQ(NextIcon(), c.icon);
        // The button depends on Torch_Picked alone: the last case holds the torch without the key,
        // and the button stays hidden.
        EXPECT_EQ(ById("switchBtn")->activeSelf(), c.torchPicked);
    }
}

TEST_F(Hud, WeaponIconOrTorchButton) {
    // Weapon numbers start at 1 because 0 means the torch, hence the step down by one when the
    // picture is looked up: number 3 shows weapons_[2], the axe.
    for (int index = 1; index <= 4; ++index) {
        SCOPED_TRACE(index);
        gp_->SetWeaponSprite(index);
        EXPECT_TRUE(ById("attackBtn")->activeSelf());
        EXPECT_FALSE(ById("torchButton")->activeSelf());
        EXPECT_EQ(WeaponIcon(), weapons_[static_cast<size_t>(index - 1)]->name());
    }
    // Number 0 swaps the attack button for the torch button. The last pass of the loop left the
    // handgun picture in place, so a change to the weapon icon here would be noticed.
    gp_->SetWeaponSprite(0);
    EXPECT_FALSE(ById("attackBtn")->activeSelf());
    EXPECT_TRUE(ById("torchButton")->activeSelf());
    EXPECT_TRUE(ById("torchOnOff")->activeSelf()) << "the torch comes to the hand lit";
    EXPECT_EQ(WeaponIcon(), "weapon-handgun") << "the weapon icon is left as it was";
    gp_->Btn_Torch();
    EXPECT_FALSE(ById("torchOnOff")->activeSelf());
    gp_->Btn_Torch();
    EXPECT_TRUE(ById("torchOnOff")->activeSelf());
}

TEST_F(Hud, ShortPictureListsAreReportedNotRead) {
    gp_->weaponSprites.resize(2);
    // Weapon 4 asks for position 3 in a list of 2. The error is logged, yet the attack button must
    // still come on.
    gp_->SetWeaponSprite(4);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "GamepalyManager: weaponSprites has no picture at 3 (it holds 2)"));
    EXPECT_TRUE(ById("attackBtn")->activeSelf());
    gp_->itemSprites.clear();
    // Torch_Picked is not set here, so the fists at position 1 are wanted, whatever is held or
    // carried; the emptied list has nothing there.
    gp_->UpdateNextSwicthItem(PickItemType::Knife, 2);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "GamepalyManager: itemSprites has no picture at 1 (it holds 0)"));
    gp_->SetWeaponSprite(9);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "weaponSprites has no picture at 8"));
}

TEST_F(Hud, HandButtonShowsAndHides) {
    EXPECT_FALSE(ById("interactionBtn")->activeSelf());
    gp_->ShowHandButton();
    EXPECT_TRUE(ById("interactionBtn")->activeSelf());
    gp_->OffHandButton();
    EXPECT_FALSE(ById("interactionBtn")->activeSelf());
}

TEST_F(Hud, PaperTypesItsTextThenRunsTheCallbackOnce) {
    Text* paper = Get<Text>("paperguideText");
    // Leftover text, so that the clearing at the start of the typing can be seen.
    paper->text = "old";
    int called = 0;
    gp_->ShowPaperDeatil("<b>Run</b> now", 1.0f, [&] { ++called; });
    EXPECT_TRUE(ById("guidePaper")->activeSelf());
    EXPECT_EQ(paper->text, "");
    // The typing is spread over the 1 second asked for: at 0.5 s the text is partly there, and at
    // 1.1 s it is whole and the callback has run.
    WaitReal(0.5);
    EXPECT_NE(paper->text, "");
    EXPECT_NE(paper->text, "<b>Run</b> now");
    // A result of 0 means the text starts with the complete opening tag and its first letter, so
    // no half-typed tag is ever put on show at this point.
    EXPECT_EQ(paper->text.find("<b>R"), 0u) << "tags come whole: " << paper->text;
    EXPECT_EQ(called, 0);
    WaitReal(0.6);
    EXPECT_EQ(paper->text, "<b>Run</b> now");
    EXPECT_EQ(called, 1);
    WaitReal(1);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(ById("guidePaper")->activeSelf()) << "each caller hides the paper itself";

    // With a duration of 0 the text and the callback are both done inside the call, before another
    // frame runs. A null callback is accepted too.
    gp_->ShowPaperDeatil("All at once", 0, [&] { ++called; });
    EXPECT_EQ(paper->text, "All at once");
    EXPECT_EQ(called, 2);
    gp_->ShowPaperDeatil("No callback", 0, nullptr);
    EXPECT_EQ(paper->text, "No callback");
}

TEST_F(Hud, GuidePaperTextsAreVerbatim) {
    // The comparison is byte for byte, including the CR LF line ends and the multi-byte UTF-8
    // apostrophe, so an editor that normalises either of them will break it.
    EXPECT_EQ(Levelinfo::DrGuidePaperText,
              "\"Find the Loop Machine. Stop it.\"\r\n\r\n"
              "\"The Doctor\xE2\x80\x99s coming. Kill him first.\"\r\n\r\n"
              "\"He attacks? You attack harder.\"\r\n\r\n"
              "\"No time to think. Move.\"\r\n\r\n"
              "\"Break the machine. End this.\"");
    EXPECT_EQ(Levelinfo::GirlAdressText, "Your wife is in the Surgery Room. Save her and escape the hospital!");
}

TEST_F(FreshInstall, LevelWithoutAHubSaysSoAndDoesNothing) {
    StartEngine();
    GameObject* go = GameObject::Create("Lonely Level");
    // The object is off while the component is added, so the level comes alive at the
    // SetActive(true) below, and that is when it looks for a manager to open the objective.
    go->SetActive(false);
    auto* level = go->AddComponent<Levelinfo>();
    go->SetActive(true);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "Levelinfo: no gameplay manager to open the objective"));
    level->WinCheck_Generic();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "Levelinfo: no gameplay manager to report the win"));
    // An opened objective would have stopped the time; a scale of 1 shows that neither call got
    // that far.
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(FreshInstall, HubIsTheLoadedScenesAndReadsNoneOnceItIsGone) {
    LoadScene("content/scenes/GamePlay.scene.json");
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_EQ(GameManager::Instance->gamePlay.get(), Get<GamepalyManager>("gpm"));
    EXPECT_TRUE(ById("env")->activeSelf()) << "the hub switches the environment on";
    // This scene has no hub, so the static reference must read as none once the old scene is gone,
    // and be filled again by the next gameplay load.
    engine_->scenes().LoadSceneNow("content/scenes/GameplayLoading.scene.json");
    EXPECT_FALSE(GameManager::Instance);
    engine_->scenes().LoadSceneNow("content/scenes/GamePlay.scene.json");
    EXPECT_TRUE(GameManager::Instance);
}

}  // namespace

namespace {

TEST_F(FreshInstall, BrokenLevelListsAreReportedAndKeepTheProgress) {
    // These keys are stored first so that a level setup which reset or advanced the progress would
    // show up in the checks below.
    store_.SetInt("CarDrivingCom", 1);
    store_.SetInt("Level_Complete", 2);
    store_.SetInt("Torch_Picked", 1);
    LoadScene("content/scenes/GamePlay.scene.json");
    auto* gp = Get<GamepalyManager>("gpm");
    // The later check expects a time scale of 1, so an objective opened by the scene's start has
    // to be closed first.
    gp->Btn_CloseObj();
    gp->leveldata.clear();
    gp->SetLevel();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "GamepalyManager: leveldata is empty, there is no level to play"));
    EXPECT_EQ(store_.GetInt("Level_Complete", -1), 2);
    EXPECT_TRUE(store_.HasKey("CarDrivingCom"));
    EXPECT_TRUE(store_.HasKey("Torch_Picked"));

    // The gap is in the middle, between two valid levels, so index 1 is inside the list and only
    // the entry itself is missing.
    gp->leveldata = {Ref<Levelinfo>(Get<Levelinfo>("level0")), Ref<Levelinfo>(), Ref<Levelinfo>(Get<Levelinfo>("level2"))};
    gp->levelIndex = 1;
    gp->SetLevel();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "GamepalyManager: leveldata[1] is not set"));
    EXPECT_EQ(Time::timeScale(), 1.0f) << "no level opened its objective";
    gp->Btn_OpenObj();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "GamepalyManager: no level at index 1 for the objective"));
}

}  // namespace

namespace {

class Mission : public FreshInstall {
protected:
    void SetUp() override {
        FreshInstall::SetUp();
        store_.SetInt("CarDrivingCom", 1);
        store_.SetInt("Level_Complete", 2);
        LoadScene("content/scenes/GamePlay.scene.json");
        Get<GamepalyManager>("gpm")->Btn_CloseObj();
        // The level that the stored 2 selects; winning it moves Level_Complete to 3.
        level_ = Get<Levelinfo>("level2");
    }
    // A zombie of the level: its brain and its health, held still (no navigation here).
    AiPlayerHealth* AddZombie(const std::string& name, bool healthLinked = true) {
        // The tests leave this object switched off, so the health link is made by hand. With
        // healthLinked false the link stays empty and the win check has to find the health on the
        // same object. The returned health is what a test marks as dead.
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        go->transform()->SetParent(level_->transform());
        auto* ai = go->AddComponent<AIPlayer>();
        auto* health = go->AddComponent<AiPlayerHealth>();
        if (healthLinked) ai->healthManager = Ref<AiPlayerHealth>(health);
        level_->aiPlayers.push_back(Ref<AIPlayer>(ai));
        return health;
    }
    bool Won() const { return ById("panelWin")->activeSelf(); }
    Levelinfo* level_ = nullptr;
};

TEST_F(Mission, EveryListedZombieMustBeDead) {
    AiPlayerHealth* a = AddZombie("Zombie A");
    AiPlayerHealth* b = AddZombie("Zombie B");
    AiPlayerHealth* c = AddZombie("Zombie C", false);  // never switched on: health found beside it
    a->isDead = true;
    b->isDead = true;
    level_->WinCheck_Generic();
    EXPECT_FALSE(Won()) << "one of three still alive";
    // Ending the level applies the same condition: with Zombie C alive, the closing panel must
    // stay hidden.
    level_->EndLevel_Game();
    EXPECT_FALSE(ById("panelTobeContinuce")->activeSelf());
    c->isDead = true;
    level_->WinCheck_Generic();
    EXPECT_TRUE(Won());
    EXPECT_EQ(store_.GetInt("Level_Complete", -1), 3);
}

TEST_F(Mission, GoneOrUnsetZombiesCountAsDead) {
    AiPlayerHealth* alive = AddZombie("Zombie A");
    level_->aiPlayers.push_back(Ref<AIPlayer>());  // an empty entry
    GameObject* noHealth = GameObject::Create("Zombie Without Health");
    noHealth->SetActive(false);
    level_->aiPlayers.push_back(Ref<AIPlayer>(noHealth->AddComponent<AIPlayer>()));
    // Only Zombie A blocks the win here; neither the empty entry nor the brain without a health
    // does.
    level_->WinCheck_Generic();
    EXPECT_FALSE(Won());
    // Immediate destruction makes the level's reference read as none at once, so no frame is
    // needed before the next check.
    DestroyImmediate(alive->gameObject());
    level_->WinCheck_Generic();
    EXPECT_TRUE(Won());
}

}  // namespace

namespace {

TEST_F(Mission, DeathStopsTheZombieGroup) {
    AddZombie("Zombie A");
    GameObject* groupObject = GameObject::Create("Zombie Group");
    groupObject->SetActive(false);
    auto* group = groupObject->AddComponent<AIPlayerManager>();
    // The group gets its own list, but the references lead to the same zombies, so stopping them
    // through the group is visible through the level's list.
    group->aiPlayers = level_->aiPlayers;
    auto* gp = Get<GamepalyManager>("gpm");
    gp->aiPlayerManager = Ref<AIPlayerManager>(group);
    ASSERT_TRUE(level_->aiPlayers[0]->canMovement);
    gp->PlayerDied();
    EXPECT_FALSE(level_->aiPlayers[0]->canMovement);
    EXPECT_TRUE(ById("panelDie")->activeSelf());
    gp->RevivePlayer();
    EXPECT_FALSE(ById("panelDie")->activeSelf());
    EXPECT_FALSE(level_->aiPlayers[0]->canMovement) << "nothing in a revive starts them again";
}

}  // namespace
