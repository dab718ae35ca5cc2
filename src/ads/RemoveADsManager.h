#pragma once
// The stored ad-removal flag: while "RemoveAds" holds a non-zero value, banners and app-open
// ads are neither requested nor shown. Interstitials and rewarded ads do not ask it.
// PromoAdsRemove opens a review-request panel when its panel shows and the player has not yet
// answered the rating request.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace nw {

class RemoveADsManager : public Component {
public:
    // True while ads are allowed ("RemoveAds" reads 0; a missing key reads 0).
    static bool checkRemoveAdsStatus();
    static void setRemoveADsStatus(int value);
    // For the buttons of a panel that offers ad removal.
    void SetRemoveAds(int value) { setRemoveADsStatus(value); }
};

class PromoAdsRemove : public Component {
public:
    Ref<GameObject> ReviewPanel;
    bool isReview = false;
    void OnEnable() override;
};

}  // namespace nw
