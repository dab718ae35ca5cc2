#pragma once
// The desktop keyboard's bindings of the game's actions, kept in keybindings.json in the data
// folder ({"Interact": "G", ...}). Each action reports its default key to the game (E for
// interact, ...), so the game code never changes; rebinding makes the desktop mapping report a
// new key as the action's default one and silences the default key if nothing else took it.
// One key binds one action: a rebinding onto a taken key is refused. A file that is malformed,
// names unknown keys or binds one key twice is said in the log, and the faulty entries keep
// their defaults (a malformed file is moved aside, so nothing the player wrote is lost).
#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "engine/input/KeyCode.h"

namespace nw {

enum class GameAction : int { MoveForward, MoveBack, MoveLeft, MoveRight, Run, Interact, SwitchItem, Torch, Reload, Count };

class KeyBindings {
public:
    static constexpr int kCount = static_cast<int>(GameAction::Count);

    KeyBindings();  // every action on its default key

    static const char* ActionName(GameAction a);   // "Interact": the file's key
    static const char* ActionLabel(GameAction a);  // "Interact": what the settings show
    static KeyCode DefaultKey(GameAction a);
    // Keys that belong to the game and the window: Escape, F11, F12, the mouse buttons.
    static bool IsReserved(KeyCode key);

    KeyCode key(GameAction a) const { return keys_[static_cast<size_t>(a)]; }
    // Binds the key, or refuses (false, `why` says why) when it is reserved or bound already.
    bool Rebind(GameAction a, KeyCode key, std::string* why = nullptr);
    void ResetToDefaults();

    // What the desktop mapping needs: pressed key -> reported key.
    std::map<KeyCode, KeyCode> Remap() const;

    // Reads the file; a missing file is the defaults. Problems are logged with the file name.
    void Load(const std::filesystem::path& file);
    bool Save(const std::filesystem::path& file) const;
    static std::filesystem::path DefaultFile();  // keybindings.json in the data folder

private:
    std::array<KeyCode, kCount> keys_{};
};

}  // namespace nw
