/*
 * Turns key codes into names and back by scanning one table generated from NW_KEY_CODES, the list
 * that also defines the enum, so a code added there is known to the lookups and to the enum
 * registration alike.
 */
#include "engine/input/KeyCode.h"

#include <utility>
#include <vector>

#include "engine/reflect/Register.h"

namespace nw {

namespace {
struct Named {
    const char* name;
    KeyCode code;
};
// A function-local static is built on first use, so the table is ready when kKeyCodeEnum's
// initialiser asks for it.
const std::vector<Named>& Table() {
    static const std::vector<Named> table = {
#define NW_KEY_ROW(name, value) {#name, KeyCode::name},
        NW_KEY_CODES(NW_KEY_ROW)
#undef NW_KEY_ROW
    };
    return table;
}
}  // namespace

std::string KeyCodeName(KeyCode key) {
    for (const Named& n : Table())
        if (n.code == key) return n.name;
    return std::to_string(static_cast<int>(key));
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (const Named& n : Table())
        if (name == n.name) return n.code;
    return std::nullopt;
}

bool IsKnownKeyCode(int value) {
    for (const Named& n : Table())
        if (static_cast<int>(n.code) == value) return true;
    return false;
}

[[maybe_unused]] static const bool kKeyCodeEnum = [] {
    std::vector<std::pair<std::string, KeyCode>> members;
    for (const Named& n : Table()) members.emplace_back(n.name, n.code);
    return RegisterEnum<KeyCode>("KeyCode", std::move(members));
}();

}  // namespace nw
