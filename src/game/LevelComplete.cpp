/*
 * Plays the win presentation each time its object is enabled. OnEnable puts the stars and buttons
 * back to their hidden start state, then starts Presentation, a coroutine that paces splash, stars
 * and buttons with real-time waits. Both work on the same stars, so the reset has to come before
 * the coroutine. The ad manager's big banner goes up once the splash is over and comes down in
 * OnDisable.
 */
#include "src/game/LevelComplete.h"

#include "engine/reflect/Register.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UITweens.h"
#include "src/ads/AdManager.h"
#include "src/game/GameManager.h"
#include "src/player/PlayerHealth.h"

namespace nw {

namespace {
// Fills run on real time like the rest of the panel: the win stops game time, and a fill on
// game time would leave every star empty.
void Fill(Image* star, float to, float duration) { Tweens::FillAmount(star, to, duration)->SetUpdate(true); }
}  // namespace

void LevelComplete::OnEnable() {
    GameManager* hub = GameManager::Instance.get();
    PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    PlayerHealth* health = pc ? pc->healthManager.get() : nullptr;
    if (health && health->warningEffect) health->warningEffect->SetActive(false);
    for (const Ref<Image>& star : stars) {
        if (!star) continue;
        // The fill tween runs on the image and the scale tween on its transform, so both targets
        // are cleared; a tween left from an earlier showing would go on writing over the reset
        // values.
        Tweens::Kill(star.get());
        Tweens::Kill(star->transform());
        star->transform()->SetLocalScale(startScale);
        Fill(star.get(), 0.0f, 0.01f);
        star->gameObject()->SetActive(false);
    }
    for (const Ref<GameObject>& b : btns)
        if (b) b->SetActive(false);
    StartCoroutine(Presentation());
}

Routine LevelComplete::Presentation() {
    if (winSplash) winSplash->SetActive(true);
    co_await WaitRealtime(animDuration);
    if (winSplash) winSplash->SetActive(false);
    if (AdManager* ads = AdManager::instance.get()) ads->ShowBigBanner();
    for (size_t i = 0; i < stars.size(); ++i) {
        if (Image* star = stars[i].get()) {
            star->gameObject()->SetActive(true);
            Fill(star, 1.0f, animDuration);
            Tweens::Scale(star->transform(), Vector3{1, 1, 1}, animDuration)->SetEase(Ease::InOutElastic)->SetUpdate(true);
        }
        // The wait is outside the null check, so an unset star still takes its turn. With
        // animDuration 1, waitTime 0.5 and three stars, the stars start at 1, 2.5 and 4 seconds
        // and the buttons appear at 5.5.
        co_await WaitRealtime(animDuration + waitTime);
    }
    for (const Ref<GameObject>& b : btns)
        if (b) b->SetActive(true);
}

void LevelComplete::OnDisable() {
    // The big banner goes with the panel; the normal banner comes back.
    if (AdManager* ads = AdManager::instance.get()) ads->HideBigBanner();
}

NW_REGISTER_COMPONENT(LevelComplete, Component) {
    t.Field("winSplash", &LevelComplete::winSplash);
    t.Field("startDealy", &LevelComplete::startDealy);
    t.Field("animDuration", &LevelComplete::animDuration);
    t.Field("waitTime", &LevelComplete::waitTime);
    t.Field("startScale", &LevelComplete::startScale);
    t.Field("btns", &LevelComplete::btns);
    t.Field("stars", &LevelComplete::stars);
}

}  // namespace nw
