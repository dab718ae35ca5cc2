/*
 * Reads and writes the stored remove-ads value, and opens a review panel while the stored rating
 * status is 0.
 */
#include "src/ads/RemoveADsManager.h"

#include "engine/reflect/Register.h"
#include "src/core/PrefKeys.h"

namespace nw {

// True means ads may still be shown: 0 gives true, any other value false.
bool RemoveADsManager::checkRemoveAdsStatus() { return PrefKeys::RemoveAds.Get() == 0; }

void RemoveADsManager::setRemoveADsStatus(int value) { PrefKeys::RemoveAds.Set(value); }

void PromoAdsRemove::OnEnable() {
    if (isReview && PrefKeys::RateUsStatus.Get() == 0 && ReviewPanel) ReviewPanel->SetActive(true);
}

NW_REGISTER_COMPONENT(RemoveADsManager, Component) { t.Method("SetRemoveAds", &RemoveADsManager::SetRemoveAds); }

NW_REGISTER_COMPONENT(PromoAdsRemove, Component) {
    t.Field("ReviewPanel", &PromoAdsRemove::ReviewPanel);
    t.Field("isReview", &PromoAdsRemove::isReview);
}

}  // namespace nw
