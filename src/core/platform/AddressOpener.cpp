/*
 * Decides whether a text is a web address that may be opened, checking its characters, then its
 * scheme, then its host. The first check that fails ends the run and leaves its reason in `why`;
 * success clears `why`, and a null `why` is skipped.
 */
#include "src/core/platform/AddressOpener.h"

#include <cctype>

namespace nw {

bool IsWebAddress(std::string_view url, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return fail("the address holds a space or a control character");
    // `prefix` must be given in lower case, as only the url's side is lowered.
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    size_t rest = 0;
    if (startsWithNoCase("https://"))
        rest = 8;
    else if (startsWithNoCase("http://"))
        rest = 7;
    else
        return fail("only http and https addresses are opened");
    const std::string_view after = url.substr(rest);
    const size_t end = after.find_first_of("/?#");
    std::string_view authority = after.substr(0, end);
    // The user part goes before the port is looked for: in name:word@host:80 the first colon would
    // otherwise make "name" the host.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority;
    // An IPv6 host holds colons of its own, so its brackets mark its end; [] leaves an empty host
    // and is refused below.
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos) return fail("the address has an unclosed [ in its host");
        host = host.substr(1, close - 1);
    } else if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    if (host.empty()) return fail("the address has no host");
    if (why) why->clear();
    return true;
}

}  // namespace nw
