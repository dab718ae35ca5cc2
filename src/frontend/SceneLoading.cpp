/*
 * Runs a loading panel from activation to hand-over. One of three coroutines, picked by
 * loadingType, adds up game time, writes the percentage and then loads a scene or shows the next
 * panel. OnEnable starts the simple and fake kinds, and Start the async one. OnEnable also sets
 * the time scale to 1, without which a panel opened from a stopped game would never count up,
 * since elapsed time comes from deltaTime. The big ad banner is requested on enable and hidden on
 * disable.
 */
#include "src/ads/AdManager.h"
#include "src/frontend/SceneLoading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioListener.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"

namespace nw {

NW_REGISTER_ENUM(LoadingType, {{"Simple", LoadingType::Simple},
                               {"Async", LoadingType::Async},
                               {"FakeLoading", LoadingType::FakeLoading}});

NW_REGISTER_COMPONENT(SceneLoading, Component) {
    t.Field("loadingType", &SceneLoading::loadingType);
    t.Field("loadSceneName", &SceneLoading::loadSceneName);
    t.Field("loadingTime", &SceneLoading::loadingTime);
    t.Field("txtLoading", &SceneLoading::txtLoading);
    t.Field("txtGuide", &SceneLoading::txtGuide);
    t.Field("guideTexts", &SceneLoading::guideTexts);
    t.Field("nextPanel", &SceneLoading::nextPanel);
    t.Method("TextAnimation", &SceneLoading::TextAnimation);
}

std::string SceneLoading::CounterText(float progress) {
    // Halves go to the even neighbour (12.5 -> 12, 37.5 -> 38): nearbyint under the default
    // rounding mode. The product is taken in float, as the counter always was.
    const float scaled = progress * 100.0f;
    // This is the result for NaN, which must not reach the clamp and the cast: NaN passes through
    // clamp, and converting it to long is undefined.
    long shown = 1;
    if (!std::isnan(scaled)) {
        const double rounded = std::nearbyint(static_cast<double>(scaled));
        // Clamping before the cast keeps huge or infinite values within long. A progress of 0.004
        // rounds to 0 and shows 1%, and 1.7 shows 100%.
        shown = static_cast<long>(std::clamp(rounded, 1.0, 100.0));
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%ld%%", shown);
    return buf;
}

void SceneLoading::UpdateLoadingText(float progress) {
    if (Text* label = txtLoading.get()) label->text = CounterText(progress);
}

std::string SceneLoading::GetSceneName(SceneNames name) { return SceneNameText(name); }

void SceneLoading::TextAnimation() {
    Text* guide = txtGuide.get();
    if (!guide) {
        Log::Warning("SceneLoading.TextAnimation(): txtGuide == null - no hint", this);
        return;
    }
    // Cleared before the list is checked, so a panel without hints does not keep an old or
    // authored text.
    guide->text.clear();
    if (guideTexts.empty()) return;
    const int index = Random::Range(0, static_cast<int>(guideTexts.size()));
    // The hint finishes a second before the time is up: 5 gives 4 seconds of typing, and 1 or less
    // gives 0 instead of a negative duration.
    const float duration = std::max(0.0f, static_cast<float>(loadingTime) - 1.0f);
    // Ends typing left from an earlier call, so that two tweens do not write to the same text.
    Tweens::Kill(guide);
    Tweens::TypeText(guide, guideTexts[static_cast<size_t>(index)], duration);
}

void SceneLoading::OnEnable() {
    if (loadingType == LoadingType::FakeLoading)
        routine_ = StartCoroutine(FakeLoadingRoutine());
    else if (loadingType == LoadingType::Simple)
        routine_ = StartCoroutine(SimpleLoading());
    // A panel opened from a paused game runs at normal speed.
    Time::SetTimeScale(1);
    TextAnimation();
    if (AdManager* ads = AdManager::instance.get()) ads->ShowBigBanner();
}

void SceneLoading::Start() {
    AudioListener::SetPause(false);
    if (loadingType == LoadingType::Async) routine_ = StartCoroutine(AsyncLoading());
}

void SceneLoading::OnDisable() {
    if (AdManager* ads = AdManager::instance.get()) ads->HideBigBanner();
}

Routine SceneLoading::SimpleLoading() {
    float elapsed = 0;
    for (;;) {
        // Tested before the division below, so a loadingTime of 0 loads at once and never divides
        // by zero.
        if (elapsed >= static_cast<float>(loadingTime)) {
            if (Engine* e = Engine::CurrentOrNull()) e->scenes().LoadScene(GetSceneName(loadSceneName));
            co_return;
        }
        elapsed += Time::deltaTime();
        // With a loadingTime of 5, 2.5 seconds shows 50%. The frame that passes the limit still
        // writes 100% and yields, and the load follows on the next pass.
        UpdateLoadingText(elapsed / static_cast<float>(loadingTime));
        co_await NextFrame();
    }
}

Routine SceneLoading::FakeLoadingRoutine() {
    float elapsed = 0;
    for (;;) {
        if (elapsed >= static_cast<float>(loadingTime)) {
            if (GameObject* next = nextPanel.get())
                next->SetActive(true);
            else
                Log::Warning("SceneLoading: nextPanel == null - the fake loading hands over to nothing", this);
            // Comes after the next panel is shown, so there is no moment with neither active. It
            // happens even when nextPanel is missing.
            gameObject()->SetActive(false);
            co_return;
        }
        elapsed += Time::deltaTime();
        UpdateLoadingText(elapsed / static_cast<float>(loadingTime));
        co_await NextFrame();
    }
}

Routine SceneLoading::AsyncLoading() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) co_return;
    operation_ = e->scenes().LoadSceneAsync(GetSceneName(loadSceneName));
    if (!operation_) co_return;
    // Holds the finished scene back; otherwise a quick load would switch before loadingTime has
    // passed.
    operation_->allowSceneActivation = false;
    const float minimum = static_cast<float>(loadingTime);
    float elapsed = 0;
    // A load the engine refused (a broken or unknown scene) is never done: the panel stays up.
    while (!operation_->isDone()) {
        elapsed += Time::deltaTime();
        // While activation is held, progress stops at 0.9, so 0.9 is treated as fully loaded: 0.45
        // shows as 50%.
        const float p = std::clamp(operation_->progress() / 0.9f, 0.0f, 1.0f);
        const float t = minimum > 0 ? std::clamp(elapsed / minimum, 0.0f, 1.0f) : 1.0f;
        // The slower of load and clock sets the counter. With a minimum of 5, a finished load at 2
        // seconds shows 40%, not 100%; past the minimum only the load counts.
        UpdateLoadingText(elapsed < minimum ? std::min(p, t) : p);
        if (operation_->progress() >= 0.9f && elapsed >= minimum) operation_->allowSceneActivation = true;
        co_await NextFrame();
    }
}

}  // namespace nw
