// What the gameplay manager does through the player hub: placing it at a level's start, the
// torch light of the item in hand, the carried weapon stored on a win, the low-health warning,
// the revive and the camera shake. The player here is a bare hub with its health; the player's
// own behaviour is tested with the player.
#include "engine/scene/SceneManager.h"
#include "src/game/GameManager.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PickItem.h"
#include "src/player/PlayerController.h"
#include "src/player/PlayerHealth.h"
#include "src/player/WeaponManager.h"
#include "tests/game/game/GameTestSupport.h"

using namespace nw;
using nw::gametest::FreshInstall;

namespace {

// Puts a minimal player into the gameplay scene and checks what the gameplay manager does to it
// and stores about it. Each test calls Load first: it stores the level, loads the scene, builds
// the body with its health, warning object and hub, links the hub into both managers, and only
// then runs the first frame. The tests then act mostly through the manager's button and level
// calls and read the body, the warning, the store, the log or the time scale.
class WithPlayer : public FreshInstall {
protected:
    void Load(int level) {
        store_.SetInt("CarDrivingCom", 1);
        store_.SetInt("Level_Complete", level);
        Engine& e = StartEngine();
        e.scenes().LoadBuildList("content/scenes/build.json");
        // A fatal assertion needs a function that returns void, which is why Load hands its
        // objects over through members rather than a return value.
        ASSERT_TRUE(e.scenes().LoadSceneNow("content/scenes/GamePlay.scene.json")) << e.scenes().lastError();
        // The hub's references are set before the scene starts, as an authored player would be.
        body_ = GameObject::Create("Body");
        // Switched off until the links are made, so the components cannot start with an empty
        // warningEffect. The level's start is what switches the body on.
        body_->SetActive(false);
        warning_ = GameObject::Create("Warning");
        warning_->transform()->SetParent(body_->transform());
        health_ = body_->AddComponent<PlayerHealth>();
        health_->warningEffect = Ref<GameObject>(warning_);
        hub_ = body_->AddComponent<PlayerController>();
        gp_ = Get<GamepalyManager>("gpm");
        gp_->player = Ref<PlayerController>(hub_);
        Get<GameManager>("hub")->playerController = Ref<PlayerController>(hub_);
        e.Frame();
    }
    GameObject* body_ = nullptr;
    GameObject* warning_ = nullptr;
    PlayerHealth* health_ = nullptr;
    PlayerController* hub_ = nullptr;
    GamepalyManager* gp_ = nullptr;
};

TEST_F(WithPlayer, LevelStartPlacesAndShowsTheHub) {
    Load(3);
    EXPECT_TRUE(body_->activeSelf());
    EXPECT_EQ(body_->transform()->position(), (Vector3{20, 3.5f, 4}));
    EXPECT_NEAR(body_->transform()->eulerAngles().y, 270.0f, 1e-3f);
    // The level's start without a placement is reported; the hub still shows.
    gp_->leveldata[3]->startPos = Ref<Transform>();
    // Hidden again so that the second SetLevel has to show it itself; otherwise the last check
    // would pass on the state left by Load.
    body_->SetActive(false);
    gp_->SetLevel();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "GamepalyManager: level 3 has no startPos"));
    EXPECT_TRUE(body_->activeSelf());
}

TEST_F(WithPlayer, TorchLightFollowsTheTorchButton) {
    Load(0);
    GameObject* model = GameObject::Create("Torch Model");
    GameObject* light = GameObject::Create("Light");
    // The light starts off, so taking the torch in hand has to be what turns it on.
    light->SetActive(false);
    auto* weapon = model->AddComponent<WeaponManager>();
    weapon->weaponType = HandEquitTye::Torch;
    weapon->torch = Ref<GameObject>(light);
    hub_->fireWeapon = Ref<WeaponManager>(weapon);
    gp_->SetWeaponSprite(0);
    EXPECT_TRUE(light->activeSelf());
    EXPECT_TRUE(ById("torchOnOff")->activeSelf());
    gp_->Btn_Torch();
    EXPECT_FALSE(light->activeSelf());
    EXPECT_FALSE(ById("torchOnOff")->activeSelf());
    gp_->Btn_Torch();
    EXPECT_TRUE(light->activeSelf());
    // The indicator was on after the previous press. With no weapon linked, the press can only
    // warn about the light, but it must still flip the indicator to off.
    hub_->fireWeapon = Ref<WeaponManager>();
    gp_->Btn_Torch();
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "the item in hand has no WeaponManager"));
    EXPECT_FALSE(ById("torchOnOff")->activeSelf()) << "the indicator still follows the button";
}

TEST_F(WithPlayer, WinStoresTheCarriedWeapon) {
    Load(1);
    gp_->Btn_CloseObj();
    // The axe has the value 3, which is the number expected under Selected_Weapon. Winning level 1
    // likewise stores 2 as the progress.
    hub_->currentWeaponIndex = static_cast<int>(PickItemType::Axe);
    warning_->SetActive(true);
    gp_->LevelComplete();
    EXPECT_EQ(store_.GetInt("Selected_Weapon", -1), 3);
    EXPECT_EQ(store_.GetInt("Level_Complete", -1), 2);
    EXPECT_FALSE(warning_->activeSelf()) << "the win panel hides the low-health warning";
}

TEST_F(WithPlayer, DeathHidesTheWarningAndReviveRestoresHealth) {
    Load(0);
    gp_->Btn_CloseObj();
    engine_->RunFrames(2);
    // The state of a dead player is set by hand: low health, the dead flag and a visible warning,
    // each of which has to be undone by the death or the revive.
    health_->currentHealth = 10;
    health_->isDead = true;
    warning_->SetActive(true);
    gp_->PlayerDied();
    EXPECT_FALSE(warning_->activeSelf());
    EXPECT_FALSE(ById("hud")->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Death has already hidden the warning, so it is shown once more to prove that the revive
    // hides it as well.
    warning_->SetActive(true);
    gp_->RevivePlayer();
    EXPECT_FALSE(health_->isDead);
    EXPECT_EQ(health_->currentHealth, health_->maxHealth);
    EXPECT_FALSE(warning_->activeSelf());
    EXPECT_FALSE(ById("panelDie")->activeSelf());
    EXPECT_TRUE(ById("hud")->activeSelf()) << "the revived player gets the HUD back";
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(WithPlayer, ShakeMovesTheHubAndBringsItBack) {
    Load(0);
    gp_->Btn_CloseObj();
    const Vector3 start = body_->transform()->position();
    gp_->ShakeCamera();
    // After 20 frames the shake is still running and the body must be visibly off its place; 1.6
    // seconds later it must be back at the start.
    engine_->RunFrames(20);
    EXPECT_GT((body_->transform()->position() - start).magnitude(), 0.01f);
    WaitReal(1.6);
    EXPECT_EQ(body_->transform()->position(), start);
}

TEST_F(WithPlayer, PickItemsMustAllBePicked) {
    Load(2);
    gp_->Btn_CloseObj();
    Levelinfo* level = Get<Levelinfo>("level2");
    std::vector<PickItem*> items;
    for (int i = 0; i < 2; ++i) {
        GameObject* go = GameObject::Create("Item " + std::to_string(i));
        go->SetActive(false);
        items.push_back(go->AddComponent<PickItem>());
        level->pickItems.push_back(Ref<PickItem>(items.back()));
    }
    level->pickItems.push_back(Ref<PickItem>());  // an empty entry counts as picked
    items[0]->isPicked = true;
    level->WinCheck_Generic();
    EXPECT_FALSE(ById("panelWin")->activeSelf());
    items[1]->isPicked = true;
    // The first check saw only item 0 picked and this one sees only item 1. A count kept between
    // checks would reach two and win here, so the level has to look at the present state of every
    // entry each time.
    items[0]->isPicked = false;  // came back (picked again later)
    level->WinCheck_Generic();
    EXPECT_FALSE(ById("panelWin")->activeSelf());
    items[0]->isPicked = true;
    level->WinCheck_Generic();
    EXPECT_TRUE(ById("panelWin")->activeSelf());
}

}  // namespace

namespace {

TEST_F(WithPlayer, SwitchButtonAsksTheHub) {
    Load(0);
    // The two presses go 1 to 2 and back to 1, so the starting value has to be known.
    ASSERT_EQ(hub_->handIndexing, 1);
    gp_->Btn_Switch_HandEquied();
    EXPECT_EQ(hub_->handIndexing, 2);
    gp_->Btn_Switch_HandEquied();
    EXPECT_EQ(hub_->handIndexing, 1);
    gp_->_BtnIntreaction();  // no aim ray on this bare hub: nothing to act on
    // Without a player the press must do nothing. The hub object still exists, and had it been
    // reached, its index would now be 2.
    gp_->player = Ref<PlayerController>();
    gp_->Btn_Switch_HandEquied();
    EXPECT_EQ(hub_->handIndexing, 1);
}

}  // namespace
