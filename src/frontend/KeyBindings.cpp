/*
 * Holds one key per action and translates between three views of it: the in-memory array, the JSON
 * file and the remap the desktop input uses. The kActions table ties them together, giving the
 * file's name, the label and the key the game code expects. Rebind guards the rule of one key per
 * action for single changes, while Load enforces it over a whole file before the result is taken
 * over.
 */
#include "src/frontend/KeyBindings.h"

#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"

namespace nw {

namespace {
struct ActionInfo {
    const char* name;
    const char* label;
    KeyCode key;
};
// Indexed by GameAction's value in Info, so the rows must stay in the enum's order; a new action
// needs its row at the same position.
constexpr ActionInfo kActions[KeyBindings::kCount] = {
    {"MoveForward", "Forward", KeyCode::W},   {"MoveBack", "Back", KeyCode::S},
    {"MoveLeft", "Left", KeyCode::A},         {"MoveRight", "Right", KeyCode::D},
    {"Run", "Run", KeyCode::LeftShift},       {"Interact", "Interact", KeyCode::E},
    {"SwitchItem", "Switch item", KeyCode::Q}, {"Torch", "Torch", KeyCode::F},
    {"Reload", "Reload", KeyCode::R},
};
const ActionInfo& Info(GameAction a) { return kActions[static_cast<size_t>(a)]; }
}  // namespace

KeyBindings::KeyBindings() { ResetToDefaults(); }

const char* KeyBindings::ActionName(GameAction a) { return Info(a).name; }
const char* KeyBindings::ActionLabel(GameAction a) { return Info(a).label; }
KeyCode KeyBindings::DefaultKey(GameAction a) { return Info(a).key; }

bool KeyBindings::IsReserved(KeyCode key) {
    const int k = static_cast<int>(key);
    // Everything from JoystickButton0 upwards counts as reserved, so gamepad buttons cannot be
    // bound here.
    return key == KeyCode::None || key == KeyCode::Escape || key == KeyCode::F11 || key == KeyCode::F12 ||
           (k >= static_cast<int>(KeyCode::Mouse0) && k <= static_cast<int>(KeyCode::Mouse6)) ||
           k >= static_cast<int>(KeyCode::JoystickButton0);
}

void KeyBindings::ResetToDefaults() {
    for (int i = 0; i < kCount; ++i) keys_[static_cast<size_t>(i)] = kActions[i].key;
}

bool KeyBindings::Rebind(GameAction a, KeyCode key, std::string* why) {
    if (IsReserved(key)) {
        if (why) *why = KeyCodeName(key) + " cannot be bound";
        return false;
    }
    // The action's own key is skipped, so binding it to the key it already has succeeds. On a
    // conflict nothing is changed.
    for (int i = 0; i < kCount; ++i)
        if (static_cast<GameAction>(i) != a && keys_[static_cast<size_t>(i)] == key) {
            if (why) *why = KeyCodeName(key) + " is already bound to " + kActions[i].label;
            return false;
        }
    keys_[static_cast<size_t>(a)] = key;
    return true;
}

// With Interact moved from E to G, the first loop yields G -> E and the second E -> None. If
// Interact and Torch swap E and F, the result is F -> E and E -> F, and neither is silenced
// because both keys are still bound.
std::map<KeyCode, KeyCode> KeyBindings::Remap() const {
    std::map<KeyCode, KeyCode> out;
    for (int i = 0; i < kCount; ++i) {
        const KeyCode bound = keys_[static_cast<size_t>(i)];
        if (bound != KeyCode::None && bound != kActions[i].key) out[bound] = kActions[i].key;
    }
    // A default key nothing is bound to any more says nothing.
    for (int i = 0; i < kCount; ++i) {
        const KeyCode d = kActions[i].key;
        bool bound = false;
        for (KeyCode k : keys_) bound = bound || k == d;
        if (!bound) out[d] = KeyCode::None;
    }
    return out;
}

std::filesystem::path KeyBindings::DefaultFile() { return DataFolder() / "keybindings.json"; }

void KeyBindings::Load(const std::filesystem::path& file) {
    ResetToDefaults();
    // With the error code, exists reports failure as false instead of throwing, so a path that
    // cannot be checked also means the defaults.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    auto parsed = ParseJsonFile(file);
    if (!parsed || !parsed.Value().is_object()) {
        Log::Warning("Key bindings: " + (parsed ? file.string() + ": expected an object of action names to key names"
                                                : parsed.Error()) +
                     "; using the default keys");
        if (auto aside = MoveAside(file)) Log::Warning("Key bindings: the unreadable file is kept as " + aside.Value().string());
        return;
    }
    // Starts from the defaults, so actions absent from the file or rejected below keep theirs; the
    // copy goes into keys_ after duplicates are settled.
    std::array<KeyCode, kCount> read = keys_;
    const nlohmann::json& j = parsed.Value();
    for (auto it = j.begin(); it != j.end(); ++it) {
        int index = -1;
        for (int i = 0; i < kCount; ++i)
            if (it.key() == kActions[i].name) index = i;
        if (index < 0) {
            Log::Warning("Key bindings: " + file.string() + ": unknown action \"" + it.key() + "\" ignored");
            continue;
        }
        const auto key = it->is_string() ? KeyCodeFromName(it->get<std::string>()) : std::nullopt;
        if (!key || IsReserved(*key)) {
            Log::Warning("Key bindings: " + file.string() + ": " + it.key() + ": " + it->dump() +
                         " is not a key that can be bound; keeping " + KeyCodeName(kActions[index].key));
            continue;
        }
        read[static_cast<size_t>(index)] = *key;
    }
    // One key, one action: later duplicates fall back to their default key, or stay unbound
    // when that one is taken as well.
    for (int i = 0; i < kCount; ++i) {
        auto& k = read[static_cast<size_t>(i)];
        // Order here is that of the actions, not of the file. A file holding just {"Interact":
        // "R"} clashes with Reload's default R: Reload comes later, its default is the taken key
        // itself, and it ends up unbound.
        for (int j2 = 0; j2 < i; ++j2)
            if (read[static_cast<size_t>(j2)] == k && k != KeyCode::None) {
                Log::Warning("Key bindings: " + file.string() + ": " + KeyCodeName(k) + " is bound to both " +
                             kActions[j2].name + " and " + kActions[i].name + "; " + kActions[i].name +
                             " goes back to its default key");
                k = kActions[i].key;
                for (int m = 0; m < kCount; ++m)
                    if (m != i && read[static_cast<size_t>(m)] == k) k = KeyCode::None;
                break;
            }
    }
    keys_ = read;
}

bool KeyBindings::Save(const std::filesystem::path& file) const {
    nlohmann::json j = nlohmann::json::object();
    for (int i = 0; i < kCount; ++i) j[kActions[i].name] = KeyCodeName(keys_[static_cast<size_t>(i)]);
    std::string error;
    if (!WriteAllTextAtomic(file, DumpPretty(j), &error)) {
        Log::Warning("Key bindings: " + error);
        return false;
    }
    return true;
}

}  // namespace nw
