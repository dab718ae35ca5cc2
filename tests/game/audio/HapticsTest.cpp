// Vibration: the four strengths and their lengths, the stored flag before every buzz, the
// demo toggle's arithmetic, and the single service across scene loads.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "src/audio/HapticsManager.h"
#include "src/core/platform/Platform.h"
#include "tests/game/audio/AudioTestSupport.h"

namespace nw {
namespace {

// Stands in for the phone's vibrator: remembers what the game asked for.
class RecordingVibrator final : public VibrationService {
public:
    // One entry per request, kept in call order, so a test can check how many buzzes were asked
    // for as well as their arguments.
    struct Call {
        int64_t milliseconds;
        int amplitude;
        bool cancel;
    };
    bool HasVibrator() const override { return true; }
    void Vibrate(int64_t milliseconds, int amplitude, bool cancel) override { calls.push_back({milliseconds, amplitude, cancel}); }
    std::vector<Call> calls;
};

class HapticsTest : public gametest::FreshInstall {
protected:
    // The base set-up runs first and the override is installed on top of it; tear-down undoes the
    // two in reverse order.
    void SetUp() override {
        gametest::FreshInstall::SetUp();
        Platform::Override<VibrationService>(&vibrator_);
    }
    void TearDown() override {
        // The override holds the address of a fixture member, so it has to be withdrawn before the
        // fixture is destroyed, or the platform would keep a dangling pointer.
        Platform::Override<VibrationService>(nullptr);
        gametest::FreshInstall::TearDown();
    }

    static HapticsManager* MakeService(const std::string& name = "HapticsManager") {
        return GameObject::Create(name)->AddComponent<HapticsManager>();
    }
    // Reads the fake's list without emptying it, so lengths pile up over a test unless
    // `vibrator_.calls` is cleared.
    std::vector<int64_t> Lengths() const {
        std::vector<int64_t> out;
        for (auto& c : vibrator_.calls) out.push_back(c.milliseconds);
        return out;
    }
    // Unlike Lengths(), this takes the probe's records away as it reads them: a second call
    // returns only what was recorded since.
    static std::vector<int64_t> Recorded() {
        std::vector<int64_t> out;
        for (auto& v : Probe::Take("vibration")) out.push_back(v.get<int64_t>());
        return out;
    }

    RecordingVibrator vibrator_;
};

TEST_F(HapticsTest, EachStrengthIsOneBuzzOfItsLength) {
    HapticsManager* h = MakeService();
    struct Case {
        // A pointer to member lets one loop drive all four strengths through the same checks.
        void (HapticsManager::*call)();
        int64_t ms;
    };
    const Case cases[] = {{&HapticsManager::DoHaptics_Mini, 22},
                          {&HapticsManager::DoHaptics_Short, 35},
                          {&HapticsManager::DoHaptics_Medium, 50},
                          {&HapticsManager::DoHaptics_Heavy, 60}};
    for (const Case& c : cases) {
        // The fake keeps its calls, so without this the second strength would find two entries
        // where one is expected.
        vibrator_.calls.clear();
        (h->*c.call)();
        ASSERT_EQ(vibrator_.calls.size(), 1u) << c.ms;
        EXPECT_EQ(vibrator_.calls[0].milliseconds, c.ms);
        EXPECT_EQ(vibrator_.calls[0].amplitude, VibrationService::kDefaultAmplitude);
        EXPECT_FALSE(vibrator_.calls[0].cancel);
        // The loop does not clear the probe; a list of exactly one length holds because the
        // previous pass already took its own record.
        EXPECT_EQ(Recorded(), std::vector<int64_t>{c.ms});
    }
}

TEST_F(HapticsTest, StoredFlagIsReadBeforeEveryBuzz) {
    HapticsManager* h = MakeService();
    struct Case {
        bool stored;
        int value;
        bool on;
    };
    // An absent key counts as on, and of the stored values only exactly 1 does: 5 and -4 are off
    // although they are not zero. The last row goes back to 1 after an off value, so an answer
    // remembered from an earlier row would fail.
    const Case cases[] = {{false, 0, true}, {true, 1, true}, {true, 0, false}, {true, 5, false}, {true, -4, false}, {true, 1, true}};
    for (const Case& c : cases) {
        if (c.stored)
            Prefs::SetInt("Vibration", c.value);
        else
            Prefs::DeleteKey("Vibration");
        vibrator_.calls.clear();
        Probe::ClearAll();
        EXPECT_EQ(h->IsVibrationOn(), c.on) << c.value;
        h->DoHaptics_Mini();
        h->DoHaptics_Short();
        h->DoHaptics_Medium();
        h->DoHaptics_Heavy();
        // With the flag off, the fake and the probe must both stay empty; with it on, the order
        // follows the four calls above.
        const std::vector<int64_t> expected = c.on ? std::vector<int64_t>{22, 35, 50, 60} : std::vector<int64_t>{};
        EXPECT_EQ(Lengths(), expected) << c.value;
        EXPECT_EQ(Recorded(), expected) << "only what was asked of the platform is recorded";
    }
}

TEST_F(HapticsTest, OnOffStoresOneMinusTheCurrentValue) {
    auto* demo = GameObject::Create("Demo")->AddComponent<DemoHaptics>();
    struct Case {
        bool stored;
        int before;
        int after;
    };
    // An absent key is taken as 1, giving 1 - 1 = 0. A stored 5 gives 1 - 5 = -4, and -4 gives 5
    // again, so such values swap without reaching 1. For INT_MIN the sum is 2147483649, too large
    // for an int, and the result is expected to stop at INT_MAX instead of wrapping to a negative
    // number.
    const Case cases[] = {{false, 0, 0}, {true, 0, 1}, {true, 1, 0}, {true, 5, -4}, {true, -4, 5}, {true, INT_MIN, INT_MAX}};
    for (const Case& c : cases) {
        if (c.stored)
            Prefs::SetInt("Vibration", c.before);
        else
            Prefs::DeleteKey("Vibration");
        demo->UI_HapticsOnOff();
        // The fallback 12345 matches no expected result, so a toggle that stored nothing would
        // show up.
        EXPECT_EQ(Prefs::GetInt("Vibration", 12345), c.after) << (c.stored ? std::to_string(c.before) : "absent");
    }
}

TEST_F(HapticsTest, OffThenOneToggleBuzzesAgain) {
    MakeService();
    auto* demo = GameObject::Create("Demo")->AddComponent<DemoHaptics>();
    Prefs::SetInt("Vibration", 0);
    demo->UI_Short();
    demo->UI_Medium();
    demo->UI_Heavy();
    EXPECT_TRUE(vibrator_.calls.empty());
    // The stored 0 becomes 1 - 0 = 1, which is the value that counts as on.
    demo->UI_HapticsOnOff();
    demo->UI_Short();
    demo->UI_Medium();
    demo->UI_Heavy();
    // The calls are not cleared in this test, so three entries in total also confirm that the
    // first round added none.
    EXPECT_EQ(Lengths(), (std::vector<int64_t>{35, 50, 60}));
}

TEST_F(HapticsTest, DemoButtonsWithoutAServiceDoNothing) {
    // No service is made here: the buttons must cope with an empty `HapticsManager::Instance`, and
    // do so without logging.
    auto* demo = GameObject::Create("Demo")->AddComponent<DemoHaptics>();
    demo->UI_Short();
    demo->UI_Medium();
    demo->UI_Heavy();
    EXPECT_TRUE(vibrator_.calls.empty());
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(HapticsTest, ASecondServiceRemovesItselfAndTheFirstKeepsServing) {
    HapticsManager* first = MakeService();
    EXPECT_EQ(HapticsManager::Instance.get(), first);
    // The service has moved to the persistent scene by the time MakeService returns, with no frame
    // run; that is what lets it outlive the load below.
    EXPECT_EQ(first->gameObject()->scene(), World::Current().persistentScene());

    // The scene that holds the service is loaded again, bringing a second one.
    const Json scene = Json::parse(R"({"name": "Again", "objects": [
        {"id": "h", "name": "HapticsManager", "components": [{"type": "HapticsManager"}]},
        {"id": "d", "name": "Demo", "components": [{"type": "DemoHaptics"}]}]})");
    ASSERT_TRUE(engine_->scenes().LoadSceneJsonNow(scene, "Again.scene.json")) << engine_->scenes().lastError();
    EXPECT_EQ(HapticsManager::Instance.get(), first);
    GameObject* second = nullptr;
    World::Current().VisitLoadedObjects([&](GameObject* go) {
        // Matched by scene id because both services' objects are called "HapticsManager", so the
        // name could not tell them apart.
        if (go->sceneId() == "h") second = go;
        return second == nullptr;
    });
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->activeSelf()) << "switched off at once";
    // Taken while the object still exists: the raw pointer must not be used after the frame,
    // whereas the Ref turns false once its object is destroyed.
    Ref<GameObject> secondRef(second);
    engine_->RunFrames(1);
    EXPECT_FALSE(secondRef) << "and gone by the end of the frame";

    // This Demo came with the loaded scene, yet its press must reach the surviving first service
    // and give a single 50 ms buzz.
    GameObject::Find("Demo")->GetComponent<DemoHaptics>()->UI_Medium();
    EXPECT_EQ(Lengths(), std::vector<int64_t>{50});
}

TEST_F(HapticsTest, ButtonsBindTheDemoActions) {
    MakeService();
    // The click is bound by data alone: the target's id, the component type and the method name
    // must match, so renaming UI_Heavy breaks scenes that name it.
    const Json scene = Json::parse(R"({"name": "Settings", "objects": [
        {"id": "d", "name": "Demo", "components": [{"type": "DemoHaptics"}]},
        {"id": "b", "name": "HeavyButton", "components": [{"type": "RectTransform"}, {"type": "Button", "fields": {
            "onClick": [{"target": "d", "component": "DemoHaptics", "method": "UI_Heavy"}]}}]}]})");
    ASSERT_TRUE(engine_->scenes().LoadSceneJsonNow(scene, "Settings.scene.json")) << engine_->scenes().lastError();
    GameObject::Find("HeavyButton")->GetComponent<Button>()->Click();
    EXPECT_EQ(Lengths(), std::vector<int64_t>{60});
}

}  // namespace
}  // namespace nw
