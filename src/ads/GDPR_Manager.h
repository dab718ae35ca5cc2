#pragma once
// The ad consent form: at scene start each component asks the user-messaging service whether
// consent information needs updating, loads the form when one is available and shows it while
// consent is required. GDPRConsentMessage is the same flow with fuller error logging; a scene
// uses one of the two. The answer is kept by the service; nothing here holds game state.
#include <memory>
#include <optional>

#include "engine/scene/Component.h"
#include "src/core/platform/Consent.h"

namespace nw {

class GDPR_Manager : public Component {
public:
    std::shared_ptr<ConsentForm> _consentForm;
    void Start() override;
    void OnConsentInfoUpdated(std::optional<FormError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<ConsentForm> consentForm, std::optional<FormError> error);
    void OnShowForm(std::optional<FormError> error);
};

class GDPRConsentMessage : public Component {
public:
    std::shared_ptr<ConsentForm> _consentForm;
    void Start() override;
    void OnConsentInfoUpdated(std::optional<FormError> error);
    void LoadForm();
    void OnLoadConsentForm(std::shared_ptr<ConsentForm> consentForm, std::optional<FormError> error);
    void OnShowForm(std::optional<FormError> error);
};

}  // namespace nw
