/*
 * Offers a revive for a limited time and restarts the level if the player does not take it.
 * OnEnable clears isHealthRest and starts the countdown, and each way out sets that flag so the
 * countdown ends without also giving up. The waits use real time, so the count goes on while game
 * time is stopped.
 */
#include "src/game/DiePanel.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "src/ads/AdManager.h"
#include "src/game/GameManager.h"

namespace nw {

namespace {
GamepalyManager* GamePlay(const DiePanel* panel) {
    GameManager* hub = GameManager::Instance.get();
    GamepalyManager* gp = hub ? hub->gamePlay.get() : nullptr;
    if (!gp) Log::Error("DiePanel: no gameplay manager", panel);
    return gp;
}
}  // namespace

void DiePanel::OnEnable() {
    isHealthRest = false;
    StartCoroutine(Countdown());
}

Routine DiePanel::Countdown() {
    co_await WaitRealtime(0.8f);
    for (int t = maxTime;; --t) {
        // With maxTime 3 the text shows 3, 2, 1, and GiveUp runs about 3.8 seconds after enabling.
        // A raised flag is noticed when the current one-second wait ends.
        if (t < 0 || isHealthRest) co_return;
        if (t <= 0) {
            GiveUp();
            co_return;
        }
        if (countingText) countingText->text = std::to_string(t);
        co_await WaitRealtime(1.0f);
    }
}

void DiePanel::GiveUp() {
    isHealthRest = true;
    gameObject()->SetActive(false);
    if (GamepalyManager* gp = GamePlay(this)) gp->Btn_Restart();
}

void DiePanel::Revive() {
    isHealthRest = true;
    // Restored before the manager is looked up, so game time runs again even if none is found.
    Time::SetTimeScale(1);
    GamepalyManager* gp = GamePlay(this);
    if (!gp) return;
    gp->Btn_ClickSound();
    gp->RevivePlayer();
}

void DiePanel::Revive_Ad() {
    // Stops the countdown at once; the reward (if one comes) revives.
    isHealthRest = true;
    if (AdManager* ads = AdManager::instance.get()) ads->ShowRewradedAd(RewardCallBack());
}

const std::function<void()>& DiePanel::RewardCallBack() {
    // Built on first use and handed out again afterwards. It holds a Ref instead of a bare this,
    // because the reward can arrive after the panel is gone; it then does nothing.
    if (!rewardCallBack_) {
        Ref<DiePanel> self(this);
        rewardCallBack_ = [self] {
            DiePanel* panel = self.get();
            if (!panel) return;
            Time::SetTimeScale(1);
            if (GamepalyManager* gp = GamePlay(panel)) {
                gp->Btn_ClickSound();
                gp->RevivePlayer();
            }
        };
    }
    return rewardCallBack_;
}

NW_REGISTER_COMPONENT(DiePanel, Component) {
    t.Field("maxTime", &DiePanel::maxTime);
    t.Field("countingText", &DiePanel::countingText);
    t.Field("isHealthRest", &DiePanel::isHealthRest);
    t.Method("GiveUp", &DiePanel::GiveUp);
    t.Method("Revive", &DiePanel::Revive);
    t.Method("Revive_Ad", &DiePanel::Revive_Ad);
}

}  // namespace nw
