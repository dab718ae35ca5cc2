#pragma once
// Opens a web address in the system browser (the update dialog's store page, the privacy
// policy). Only http and https addresses are ever handed on: an address comes from settings
// and remote values, and nothing else should be able to start a program.
#include <string>
#include <string_view>

namespace nw {

class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    // True when the browser was asked to show it; false (and a logged reason) otherwise.
    virtual bool OpenURL(const std::string& url) = 0;
};

// An http:// or https:// address with a host and no spaces or control characters. `why` gets
// the reason when it is not.
bool IsWebAddress(std::string_view url, std::string* why = nullptr);

}  // namespace nw
