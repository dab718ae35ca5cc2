/*
 * Raises a rating panel over a slowed, muted game and takes it down again. A button calls
 * RateUsOffer, which reaches the long-lived holder through its static instance, and the holder
 * shows the panel. The panel's FillStars stores the answer, gives time and sound back and, for a
 * high enough value, switches on the object for the store's review, whose request and launch
 * ReviewManger runs one after the other. The stored RateUsStatus ties these together: once it is
 * nonzero, activeRateUs does nothing.
 */
#include "src/frontend/RateUs.h"

#include <memory>

#include "engine/audio/AudioListener.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "src/core/PrefKeys.h"
#include "src/core/platform/Platform.h"

namespace nw {

NW_REGISTER_COMPONENT(rateUsManager, Component) {
    t.Field("rateUsObject", &rateUsManager::rateUsObject);
    t.Method("activeRateUs", &rateUsManager::activeRateUs);
}

NW_REGISTER_COMPONENT(ReviewHandling, Component) {
    t.Field("Hand", &ReviewHandling::Hand);
    t.Field("ReviewPannel", &ReviewHandling::ReviewPannel);
    t.Field("ReviewObject", &ReviewHandling::ReviewObject);
    t.Field("AllStars", &ReviewHandling::AllStars);
    t.Method("FillStars", &ReviewHandling::FillStars);
    t.Method("LetterClick", &ReviewHandling::LetterClick);
    t.Method("starClick", &ReviewHandling::starClick);
}

NW_REGISTER_COMPONENT(RateUsOffer, Component) {
    t.Method("Offer", &RateUsOffer::Offer);
    t.Method("Dismiss", &RateUsOffer::Dismiss);
}

NW_REGISTER_COMPONENT(ReviewManger, Component) { t.Field("count", &ReviewManger::count); }

Ref<rateUsManager> rateUsManager::instance;

// ---- the holder

void rateUsManager::Start() {
    // With an answer already stored, this holder neither registers nor outlives its scene, so a
    // session that begins answered has no instance and Offer does nothing.
    if (PrefKeys::RateUsStatus.Get() != 0) return;
    if (!instance) {
        instance = Ref<rateUsManager>(this);
        DontDestroyOnLoad(gameObject());
    } else if (instance.get() != this) {
        // A second holder, as when its scene loads again, gives way to the first, so instance
        // keeps pointing at the same object.
        gameObject()->SetActive(false);
        Destroy(gameObject());
    }
}

void rateUsManager::activeRateUs() {
    // Checked again because the holder stays alive after an answer is given during the session.
    if (PrefKeys::RateUsStatus.Get() != 0) return;
    if (GameObject* panel = rateUsObject.get()) panel->SetActive(true);
    Time::SetTimeScale(0.3f);
    AudioListener::SetVolume(0);
}

void RateUsOffer::Offer() {
    if (rateUsManager* holder = rateUsManager::instance.get()) holder->activeRateUs();
}

void RateUsOffer::Dismiss() {
    rateUsManager* holder = rateUsManager::instance.get();
    GameObject* panel = holder ? holder->rateUsObject.get() : nullptr;
    // Time scale and volume are global, so they are reset only when a raised panel is really
    // closed; a stray call leaves a pause or mute set elsewhere alone.
    if (!panel || !panel->activeSelf()) return;
    panel->SetActive(false);
    AudioListener::SetVolume(1);
    Time::SetTimeScale(1);
}

// ---- the panel

void ReviewHandling::FillStars(float fillAmount) {
    if (fillAmount >= 0) {
        // Star i lights while i <= fillAmount: star 0 always, 3 lights stars 0 to 3. A value
        // past the authored stars lights them all.
        for (size_t i = 0; i < AllStars.size() && static_cast<float>(i) <= fillAmount; ++i)
            if (GameObject* star = AllStars[i].get()) star->SetActive(true);
    }
    // A value of 2 only stores the answer, while 3 stores it and also switches on ReviewObject. A
    // negative value lights no star but still counts as an answer.
    if (fillAmount < 3) {
        LetterClick();
    } else {
        PrefKeys::RateUsStatus.Set(rateUsManager::kAnswered);
        if (GameObject* review = ReviewObject.get()) review->SetActive(true);
    }
    StartCoroutine(ClosePanel());
    if (GameObject* hand = Hand.get()) hand->SetActive(false);
    AudioListener::SetVolume(1);
    Time::SetTimeScale(1);
    // App-open ads: AppOpenAdController::Instance->AdShowing = true here, when the controller
    // exists, so coming back from the review brings no app-open ad.
}

Routine ReviewHandling::ClosePanel() {
    co_await Wait(0.5f);
    if (GameObject* panel = ReviewPannel.get()) panel->SetActive(false);
}

// Touches neither the panel nor time and sound; those are left to FillStars or
// RateUsOffer::Dismiss.
void ReviewHandling::LetterClick() { PrefKeys::RateUsStatus.Set(rateUsManager::kAnswered); }

void ReviewHandling::starClick(std::string name) { Platform::Analytics().LogEvent(name); }

// ---- the store's review

void ReviewManger::Start() { StartCoroutine(RequestReview()); }

Routine ReviewManger::RequestReview() {
    ReviewService& store = Platform::Review();
    // Shared with the callbacks, which may come after this component is gone.
    struct Progress {
        bool requested = false, ok = false, launched = false;
        ReviewInfo info;
    };
    auto progress = std::make_shared<Progress>();
    store.RequestReviewFlow([progress](bool ok, ReviewInfo info) {
        progress->ok = ok;
        progress->info = std::move(info);
        // Set last, so the waiting routine finds ok and info filled in once it sees this flag.
        progress->requested = true;
    });
    auto requested = WaitUntil([progress] { return progress->requested; });
    co_await requested;
    // A refused request skips the launch and ends the routine quietly.
    if (progress->ok) {
        reviewInfo_ = progress->info;
        store.LaunchReviewFlow(*reviewInfo_, [progress] { progress->launched = true; });
        auto launched = WaitUntil([progress] { return progress->launched; });
        co_await launched;
    }
    reviewInfo_.reset();
}

}  // namespace nw
