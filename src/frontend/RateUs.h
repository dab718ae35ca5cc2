#pragma once
// Asking for a rating, until the player has answered once ("RateUsStatus" = 5).
// rateUsManager is the long-lived holder of the rate-us panel (only while no answer is stored)
// and raises it on request, with the game slowed to 0.3 and muted behind it. ReviewHandling is
// the panel: five star buttons and a letter (feedback) button. Three stars or more start the
// store's in-app review through ReviewManger; any answer is stored.
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/time/Routine.h"
#include "src/core/platform/Review.h"

namespace nw {

class GameObject;

class rateUsManager : public Component {
public:
    static Ref<rateUsManager> instance;
    Ref<GameObject> rateUsObject;

    static constexpr int kAnswered = 5;

    void Start() override;
    void activeRateUs();
};

// What buttons anywhere bind to: the live holder is reached through rateUsManager::instance,
// which a scene cannot name. Dismiss closes a raised panel without an answer and gives time and
// sound back (the panel's close and letter buttons).
class RateUsOffer : public Component {
public:
    void Offer();
    void Dismiss();
};

class ReviewHandling : public Component {
public:
    Ref<GameObject> Hand;
    Ref<GameObject> ReviewPannel;
    Ref<GameObject> ReviewObject;
    std::vector<Ref<GameObject>> AllStars;

    void FillStars(float fillAmount);
    void LetterClick();
    void starClick(std::string name);

private:
    Routine ClosePanel();
};

class ReviewManger : public Component {
public:
    int count = 0;  // kept for the panel's authoring; nothing reads it

    void Start() override;

private:
    Routine RequestReview();
    std::optional<ReviewInfo> reviewInfo_;
};

}  // namespace nw
