/*
 * Both components run the same chain through three shared helpers: update the consent information,
 * load a form, show it while consent is required. Each helper passes the service's answer back to
 * a method of the component, provided the component still exists. A finished form leads to another
 * load, and the chain comes to rest once the status is no longer Required. In GDPR_Manager an
 * error at any step ends the chain.
 */
#include "src/ads/GDPR_Manager.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "src/core/platform/Platform.h"

namespace nw {

namespace {
// The helpers are templates because the two classes share no consent base class. They rely on
// matching names instead: C needs OnConsentInfoUpdated, OnLoadConsentForm, OnShowForm and
// _consentForm, so renaming one in either class breaks the build.
template <class C>
void StartUpdate(C* c, std::vector<std::string> testDevices) {
    ConsentRequestParameters request;
    request.TagForUnderAgeOfConsent = false;
    request.DebugSettings.TestDeviceHashedIds = std::move(testDevices);
    Ref<C> self(c);
    Platform::Consent().Update(request, [self](std::optional<FormError> error) {
        if (C* x = self.get()) x->OnConsentInfoUpdated(std::move(error));
    });
}
template <class C>
void Load(C* c) {
    Ref<C> self(c);
    Platform::Consent().LoadConsentForm([self](std::shared_ptr<ConsentForm> form, std::optional<FormError> error) {
        if (C* x = self.get()) x->OnLoadConsentForm(std::move(form), std::move(error));
    });
}
template <class C>
void ShowIfRequired(C* c) {
    // The status is read afresh on each pass, so a form loaded after the player has answered is
    // kept but not shown.
    if (Platform::Consent().consentStatus() != ConsentStatus::Required || !c->_consentForm) return;
    Ref<C> self(c);
    c->_consentForm->Show([self](std::optional<FormError> error) {
        if (C* x = self.get()) x->OnShowForm(std::move(error));
    });
}
}  // namespace

// ---- GDPR_Manager

void GDPR_Manager::Start() { StartUpdate(this, {}); }

void GDPR_Manager::OnConsentInfoUpdated(std::optional<FormError> error) {
    if (error) {
        Log::Error(error->ToString(), this);
        return;
    }
    // Availability is asked only after a successful update; with no form on offer the flow stops
    // here quietly.
    if (Platform::Consent().IsConsentFormAvailable()) LoadConsentForm();
}

void GDPR_Manager::LoadConsentForm() { Load(this); }

void GDPR_Manager::OnLoadConsentForm(std::shared_ptr<ConsentForm> consentForm, std::optional<FormError> error) {
    if (error) {
        Log::Error(error->ToString(), this);
        return;
    }
    // Must be stored before ShowIfRequired, which reads the form from the component.
    _consentForm = std::move(consentForm);
    ShowIfRequired(this);
}

void GDPR_Manager::OnShowForm(std::optional<FormError> error) {
    if (error) {
        Log::Error(error->ToString(), this);
        return;
    }
    // Loading again goes back through the status check, so the form reappears if consent is still
    // required.
    LoadConsentForm();
}

// ---- GDPRConsentMessage

void GDPRConsentMessage::Start() { StartUpdate(this, {""}); }

void GDPRConsentMessage::OnConsentInfoUpdated(std::optional<FormError> error) {
    if (error) {
        Log::Info(error->ToString(), this);
        Log::Error(error->ToString() + " " + error->Message + " " + std::to_string(error->ErrorCode), this);
        return;
    }
    if (Platform::Consent().IsConsentFormAvailable()) LoadForm();
}

void GDPRConsentMessage::LoadForm() { Load(this); }

void GDPRConsentMessage::OnLoadConsentForm(std::shared_ptr<ConsentForm> consentForm, std::optional<FormError> error) {
    if (error) {
        Log::Error(error->ToString(), this);
        return;
    }
    _consentForm = std::move(consentForm);
    ShowIfRequired(this);
}

void GDPRConsentMessage::OnShowForm(std::optional<FormError>) { LoadForm(); }

NW_REGISTER_COMPONENT(GDPR_Manager, Component) { t.Method("LoadConsentForm", &GDPR_Manager::LoadConsentForm); }
NW_REGISTER_COMPONENT(GDPRConsentMessage, Component) { t.Method("LoadForm", &GDPRConsentMessage::LoadForm); }

}  // namespace nw
