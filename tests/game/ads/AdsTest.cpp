// The consent flow over every status the service reports, and callbacks of the ad networks
// that arrive after the component that asked has gone.
#include <gtest/gtest.h>

#include "engine/base/Probe.h"
#include "engine/io/Files.h"
#include "platform/desktop/DesktopAds.h"
#include "src/ads/AdNetwork.h"
#include "src/ads/GDPR_Manager.h"
#include "src/core/platform/Platform.h"
#include "tests/game/remote/Network.h"
#include "tests/support/FreshInstall.h"

namespace nw {
namespace {

class AdsTest : public test::FreshInstallTest {
protected:
    void SetUp() override {
        FreshInstallTest::SetUp();
        net_ = std::make_unique<test::TestMachineNetwork>(dir_);
        engine_ = std::make_unique<Engine>();
    }
    void TearDown() override {
        engine_.reset();
        net_.reset();
        Probe::ClearSettings();
        FreshInstallTest::TearDown();
    }
    void RunSeconds(double s) { engine_->RunFrames(static_cast<int>(s * 60) + 1); }
    std::unique_ptr<test::TestMachineNetwork> net_;
};

// Each status as the service reports it after the update: the form is loaded whenever one is
// available and shown only while consent is required; answering it makes the status Obtained
// and the reload after it shows nothing more.
TEST_F(AdsTest, TheConsentFormShowsOnlyWhileConsentIsRequired) {
    struct Case {
        const char* status;
        bool formAvailable;
        bool shown;
    } cases[] = {{"Unknown", true, false}, {"NotRequired", true, false}, {"Required", true, true}, {"Obtained", true, false}, {"Required", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.formAvailable ? "" : ", no form"));
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        Probe::SetSetting("ads", {{"consent", {{"status", c.status}, {"formAvailable", c.formAvailable}}}});
        Probe::Take("ad");
        auto* gdpr = GameObject::Create("Consent")->AddComponent<GDPR_Manager>();
        RunSeconds(0.8);
        EXPECT_EQ(gdpr->_consentForm != nullptr, c.formAvailable);
        EXPECT_EQ(DesktopAdShowing() == "consentForm", c.shown);
        if (!c.shown) continue;
        // The player answers: the status is obtained, the form is loaded again but not shown.
        EXPECT_TRUE(DesktopAdPressClose());
        RunSeconds(0.8);
        EXPECT_EQ(Platform::Consent().consentStatus(), ConsentStatus::Obtained);
        EXPECT_EQ(DesktopAdShowing(), "");
        EXPECT_NE(gdpr->_consentForm, nullptr);
        EXPECT_TRUE(FileExists(DataFolder() / "consent.json")) << "the service keeps the answer";
        EXPECT_EQ(Probe::Take("ad").size(), 1u);
    }
}

TEST_F(AdsTest, ConsentErrorsAreLoggedAndEndTheFlow) {
    Probe::SetSetting("ads", {{"consent", {{"status", "Required"}, {"updateError", {{"code", 7}, {"message", "no network"}}}}}});
    GameObject::Create("A")->AddComponent<GDPRConsentMessage>();
    GameObject::Create("B")->AddComponent<GDPR_Manager>();
    RunSeconds(0.8);
    const std::string text = FormError{7, "no network"}.ToString();
    EXPECT_TRUE(log_.Contains(LogLevel::Info, text));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, text + " no network 7")) << "the second line: text, message and code";
    EXPECT_EQ(DesktopAdShowing(), "");

    engine_.reset();
    engine_ = std::make_unique<Engine>();
    log_.Clear();
    Probe::SetSetting("ads", {{"consent", {{"status", "Required"}, {"loadError", {{"code", 2}, {"message", "form missing"}}}}}});
    GameObject::Create("B")->AddComponent<GDPR_Manager>();
    RunSeconds(0.8);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "form missing"));
    EXPECT_EQ(DesktopAdShowing(), "");
}

// A manager whose scene went away while its networks were still answering: no callback reaches
// it, nothing crashes, and the next manager starts from a clean slate.
TEST_F(AdsTest, CallbacksAfterTheManagerHasGoneReachNothing) {
    GameObject* go = GameObject::Create("Ads");
    auto* net = go->AddComponent<AdNetwork>();
    net->currentAdhavenIDs.ovaroApID = "game";
    net->AdhavenAndroidAdsIDs.OvaroRewardedVideoId = "Rewarded_Android";
    engine_->RunFrames(2);  // started: initialisation and loads are on their way
    DestroyImmediate(go);
    RunSeconds(2);
    EXPECT_EQ(AdNetwork::OvaroRewardID, 0);
    EXPECT_FALSE(log_.Contains("Interstitial ad loaded with response"));
    EXPECT_EQ(DesktopAdShowing(), "");
}

}  // namespace
}  // namespace nw
