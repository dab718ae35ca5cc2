#pragma once
// The primary ad network's user-messaging service: whether the player must be asked before
// personalised ads, the consent form, and the answer, which the service keeps itself.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nw {

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
const char* ConsentStatusName(ConsentStatus s);

struct FormError {
    int ErrorCode = 0;
    std::string Message;
    // "FormError" as the service names its errors.
    std::string ToString() const { return "FormError(" + std::to_string(ErrorCode) + "): " + Message; }
};

struct ConsentDebugSettings {
    std::vector<std::string> TestDeviceHashedIds;
};
struct ConsentRequestParameters {
    bool TagForUnderAgeOfConsent = false;
    ConsentDebugSettings DebugSettings;
};

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    // Shows the form until the player answers; the service records the answer.
    virtual void Show(std::function<void(std::optional<FormError>)> done) = 0;
};

class ConsentService {
public:
    virtual ~ConsentService() = default;
    virtual void Update(const ConsentRequestParameters& request, std::function<void(std::optional<FormError>)> done) = 0;
    virtual bool IsConsentFormAvailable() const = 0;
    virtual ConsentStatus consentStatus() const = 0;
    virtual void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) = 0;
};

}  // namespace nw
