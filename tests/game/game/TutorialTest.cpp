// The drag detector and the tutorial that is built on it, over the gameplay scene: lessons in
// order, a lifted finger starting the lesson over, the dips to black and the HUD at the end.
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "src/core/PrefKeys.h"
#include "src/game/GamePlayTutorial.h"
#include "src/player/InputHandle.h"
#include "tests/game/game/GameTestSupport.h"

using namespace nw;
using nw::gametest::FreshInstall;

namespace {

class Tutorial : public FreshInstall {
protected:
    void SetUp() override {
        FreshInstall::SetUp();
        LoadScene("content/scenes/GamePlay.scene.json");  // a fresh install: the car drive, game time running
    }
    bool Deliver(PointerEventKind kind, const std::string& id) {
        return UISystem::Current().DeliverPointerEvent(kind, ById(id));
    }
    // One move event per frame for `seconds` of real time.
    void Drag(const std::string& id, double seconds) {
        const double until = engine_->clock().realtimeSinceStartup() + seconds;
        while (engine_->clock().realtimeSinceStartup() + 1e-9 < until) {
            Deliver(PointerEventKind::Move, id);
            engine_->Frame();
        }
    }
    // Moves once per frame until the detector reports the drag (or the lesson, seeing it, hid
    // the area); the drag time it took.
    double DragUntilDetected(const std::string& id) {
        auto* h = Get<InputHandle>(id);
        const double start = engine_->clock().realtimeSinceStartup();
        for (int i = 0; i < 600 && !h->isInputComing && h->gameObject()->activeInHierarchy(); ++i) {
            Deliver(PointerEventKind::Move, id);
            engine_->Frame();
        }
        return engine_->clock().realtimeSinceStartup() - start;
    }
    float CoverAlpha() { return Get<Image>("tutorialBlack")->color.a; }
};

TEST_F(Tutorial, DetectorNeedsOneContinuousDrag) {
    // A touch area of its own, outside the tutorial.
    GameObject* area = GameObject::Create("Pad");
    area->SetSceneId("pad");
    area->transform()->SetParent(ById("canvas")->transform(), false);
    area->AddComponent<RectTransform>()->SetSizeDelta({400, 400});
    area->AddComponent<Image>();
    auto* h = area->AddComponent<InputHandle>();
    EXPECT_EQ(h->inputTime, 2.0f);
    Drag("pad", 1.5);
    EXPECT_FALSE(h->isInputComing);
    EXPECT_NEAR(h->timeCount, 1.5f, 0.02f);
    Deliver(PointerEventKind::Up, "pad");
    EXPECT_EQ(h->timeCount, 0.0f);
    Drag("pad", 1.5);
    EXPECT_FALSE(h->isInputComing) << "1.5 s, a release, then 1.5 s is not a 2 s drag";
    Deliver(PointerEventKind::Exit, "pad");
    EXPECT_EQ(h->timeCount, 0.0f);
    // A finger held still adds nothing: frames pass without moves; a click is taken and ignored.
    Drag("pad", 1.0);
    WaitReal(3);
    Deliver(PointerEventKind::Click, "pad");
    EXPECT_NEAR(h->timeCount, 1.0f, 0.02f);
    EXPECT_FALSE(h->isInputComing);
    EXPECT_NEAR(DragUntilDetected("pad"), 1.0, 0.02);
    EXPECT_TRUE(h->isInputComing);
    // Hidden and shown again, the area starts from nothing.
    area->SetActive(false);
    area->SetActive(true);
    EXPECT_FALSE(h->isInputComing);
    EXPECT_EQ(h->timeCount, 0.0f);
}

TEST_F(Tutorial, LessonsRunInOrderAndEndWithTheHud) {
    ASSERT_FALSE(ById("hud")->activeSelf());
    ById("tutorial")->SetActive(true);
    EXPECT_TRUE(ById("touchArea")->activeSelf());
    EXPECT_FALSE(ById("joystickLesson")->activeSelf());

    // The joystick is not live during the look lesson.
    Drag("joystickArea", 2.5);
    EXPECT_EQ(Get<InputHandle>("joystickArea")->timeCount, 0.0f);
    EXPECT_TRUE(ById("touchArea")->activeSelf());

    // Look lesson: a drag that stops short starts over.
    Drag("touchArea", 1.5);
    Deliver(PointerEventKind::Up, "touchArea");
    Drag("touchArea", 1.5);
    EXPECT_TRUE(ById("touchArea")->activeSelf());
    Deliver(PointerEventKind::Up, "touchArea");
    EXPECT_NEAR(DragUntilDetected("touchArea"), 2.0, 0.02);
    EXPECT_FALSE(ById("touchArea")->activeSelf());
    EXPECT_FALSE(ById("touchpadLesson")->activeSelf());
    EXPECT_TRUE(ById("tutorialBlack")->activeSelf());

    // Dip: dark after animTime (0.5 s), back after a 1 s hold; the move lesson starts at
    // 2 x animTime + 0.1 s while the cover is still dark.
    WaitReal(0.55);
    EXPECT_NEAR(CoverAlpha(), 1.0f, 1e-4f);
    EXPECT_FALSE(ById("joystickLesson")->activeSelf());
    WaitReal(0.6);
    EXPECT_TRUE(ById("joystickLesson")->activeSelf());
    EXPECT_TRUE(ById("joystickArea")->activeSelf());
    EXPECT_NEAR(CoverAlpha(), 1.0f, 1e-4f);
    WaitReal(1.0);
    EXPECT_NEAR(CoverAlpha(), 0.0f, 1e-4f);

    // Move lesson, then the closing message for 6 s of real time.
    EXPECT_NEAR(DragUntilDetected("joystickArea"), 2.0, 0.02);
    EXPECT_FALSE(ById("joystickLesson")->activeSelf());
    EXPECT_FALSE(ById("joystickArea")->activeSelf());
    EXPECT_FALSE(ById("moveFreely")->activeSelf());
    WaitReal(0.55);
    EXPECT_TRUE(ById("moveFreely")->activeSelf());
    WaitReal(5.9);
    EXPECT_TRUE(ById("moveFreely")->activeSelf());
    EXPECT_FALSE(ById("hud")->activeSelf());
    WaitReal(0.15);
    EXPECT_FALSE(ById("moveFreely")->activeSelf());
    EXPECT_TRUE(ById("tutorial")->activeSelf());
    EXPECT_FALSE(PrefKeys::Game_Tutorial.Exists());
    WaitReal(0.55);
    EXPECT_FALSE(ById("tutorial")->activeSelf());
    EXPECT_TRUE(ById("hud")->activeSelf());
    EXPECT_EQ(store_.GetInt("Game_Tutorial", -1), 1);

    // Every activation runs it again from the first lesson.
    ById("hud")->SetActive(false);
    ById("tutorial")->SetActive(true);
    EXPECT_TRUE(ById("touchpadLesson")->activeSelf());
    EXPECT_TRUE(ById("touchArea")->activeInHierarchy());
    EXPECT_FALSE(Get<InputHandle>("touchArea")->isInputComing) << "the last drag does not carry over";
    engine_->RunFrames(30);
    EXPECT_TRUE(ById("touchArea")->activeSelf()) << "the look lesson waits for a new drag";
}

}  // namespace
