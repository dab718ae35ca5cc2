// Loading panels: the counter's rounding and clamping, the hint typed over loadingTime - 1
// seconds, a background load slower than the panel's minimum time, and a panel started again
// after being switched off early.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "src/frontend/SceneLoading.h"
#include "tests/support/FreshInstall.h"

using namespace nw;

namespace {

TEST(SceneLoadingCounter, RoundsHalvesToEvenAndNeverShowsZeroOrMoreThanAHundred) {
    struct Case {
        float progress;
        const char* shown;
    } cases[] = {
        {0.0f, "1%"},    {0.004f, "1%"},  {0.005f, "1%"},   {0.015f, "2%"},  {0.125f, "12%"}, {0.375f, "38%"},
        {0.5f, "50%"},   {0.994f, "99%"}, {0.995f, "100%"}, {1.0f, "100%"},  {1.2f, "100%"},  {-3.0f, "1%"},
        {std::numeric_limits<float>::quiet_NaN(), "1%"},    {std::numeric_limits<float>::infinity(), "100%"},
    };
    for (const Case& c : cases) EXPECT_EQ(SceneLoading::CounterText(c.progress), c.shown) << "progress " << c.progress;
}

class SceneLoadingTest : public test::FreshInstallTest {
protected:
    // A panel with a counter and a hint under one object, inactive until the test opens it.
    SceneLoading* MakePanel(LoadingType type, int loadingTime) {
        engine_ = std::make_unique<Engine>();
        GameObject* panel = GameObject::Create("Panel");
        panel->SetActive(false);
        GameObject* counter = GameObject::Create("Counter");
        GameObject* hint = GameObject::Create("Hint");
        counter->transform()->SetParent(panel->transform());
        hint->transform()->SetParent(panel->transform());
        auto* loading = panel->AddComponent<SceneLoading>();
        loading->loadingType = type;
        loading->loadingTime = loadingTime;
        loading->txtLoading = Ref<Text>(counter->AddComponent<Text>());
        loading->txtGuide = Ref<Text>(hint->AddComponent<Text>());
        return loading;
    }
};

TEST_F(SceneLoadingTest, TheHintIsTypedOutOverOneSecondLessThanTheLoadingTime) {
    SceneLoading* loading = MakePanel(LoadingType::FakeLoading, 5);
    loading->guideTexts = {"<b>Keep</b> the torch lit."};
    loading->gameObject()->SetActive(true);
    Text* hint = loading->txtGuide.get();
    EXPECT_EQ(hint->text, "");
    while (Time::time() < 2.0f) engine_->Frame();
    EXPECT_GT(hint->text.size(), 0u);
    EXPECT_LT(hint->text.size(), loading->guideTexts[0].size());
    // Tags come whole: a half-typed text never shows "<b" without its ">".
    EXPECT_EQ(hint->text.rfind("<b", 0) == 0, hint->text.rfind("<b>", 0) == 0);
    while (Time::time() < 4.05f) engine_->Frame();
    EXPECT_EQ(hint->text, loading->guideTexts[0]);
    EXPECT_TRUE(loading->gameObject()->activeSelf()) << "the panel stays up its whole five seconds";
}

TEST_F(SceneLoadingTest, WithNoHintsOrNoCounterThePanelStillHandsOver) {
    SceneLoading* loading = MakePanel(LoadingType::FakeLoading, 1);
    loading->txtLoading = {};
    GameObject* next = GameObject::Create("Next");
    next->SetActive(false);
    loading->nextPanel = Ref<GameObject>(next);
    loading->gameObject()->SetActive(true);
    while (Time::time() < 1.1f) engine_->Frame();
    EXPECT_FALSE(loading->gameObject()->activeSelf());
    EXPECT_TRUE(next->activeSelf());
}

TEST_F(SceneLoadingTest, ASimplePanelSwitchedOffEarlyStartsAgainFromOnePercent) {
    SceneLoading* loading = MakePanel(LoadingType::Simple, 5);
    engine_->scenes().SetBuildList({});
    loading->gameObject()->SetActive(true);
    while (Time::time() < 4.0f) engine_->Frame();
    EXPECT_EQ(loading->txtLoading->text, "80%");
    loading->gameObject()->SetActive(false);
    loading->gameObject()->SetActive(true);
    engine_->Frame();
    EXPECT_EQ(loading->txtLoading->text, "1%");
    const double reopened = Time::time();
    while (Time::time() < reopened + 4.5) engine_->Frame();
    EXPECT_TRUE(loading->gameObject()->activeSelf()) << "the restarted routine waits its full five seconds again";
}

// A scene far bigger than one frame's slice of objects takes longer to build than a one-second
// panel: after the first second the counter shows the load's own progress, and the scene comes
// in when the load is done, not when the time is up.
TEST_F(SceneLoadingTest, ABackgroundLoadSlowerThanTheMinimumTimeDrivesTheCounter) {
    // Loaded by the SceneNames member's name, so the file carries that name.
    const std::filesystem::path big = dir_ / "MainMenu.scene.json";
    {
        std::ofstream f(big);
        f << "{\"name\": \"Big\", \"objects\": [";
        for (int i = 0; i < 30000; ++i) f << (i ? "," : "") << "{\"name\": \"o" << i << "\"}";
        f << "]}";
    }
    SceneLoading* loading = MakePanel(LoadingType::Async, 1);
    engine_->scenes().SetBuildList({big.string()});
    loading->loadSceneName = SceneNames::MainMenu;
    loading->gameObject()->SetActive(true);
    engine_->Frame();
    while (Time::time() < 1.2f) engine_->Frame();
    ASSERT_NE(engine_->scenes().GetActiveScene()->name(), "Big");
    const std::string atOneSecond = loading->txtLoading->text;
    EXPECT_NE(atOneSecond, "100%") << "the load is not finished after 1.2 s, so the counter is below 100%";
    int frames = 0;
    while (frames < 600 && engine_->scenes().GetActiveScene()->name() != "Big") {
        engine_->Frame();
        ++frames;
    }
    EXPECT_EQ(engine_->scenes().GetActiveScene()->name(), "Big");
    EXPECT_GT(Time::time(), 1.5f) << "150 slices of 200 objects take about 2.5 s";
}

}  // namespace
