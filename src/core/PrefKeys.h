#pragma once
// Every key the game keeps in the stored preferences, with its type and the default a reader
// uses while the key is absent. Code reads and writes preferences only through these, so a key
// is spelled once.
//
// Presence flags are written as 1 and only ever tested for existence: a stored 0 still counts.
#include <array>
#include <string_view>

namespace nw {

// An integer preference.
struct IntPref {
    std::string_view key;
    int defaultValue;

    int Get() const;  // the stored value, or defaultValue when absent
    void Set(int value) const;
    bool Exists() const;
    void Delete() const;
};

// A float preference.
struct FloatPref {
    std::string_view key;
    float defaultValue;

    float Get() const;
    void Set(float value) const;
    bool Exists() const;
    void Delete() const;
};

// A presence flag: set means stored under any value.
struct FlagPref {
    std::string_view key;

    bool IsSet() const;
    void Set() const;  // stores 1
    void Delete() const;
};

namespace PrefKeys {

// ---- progress (the four keys deleted together when the story ends or the levels wrap)
inline constexpr IntPref Level_Complete{"Level_Complete", 0};  // next level index, 0-based
inline constexpr FlagPref CarDrivingCom{"CarDrivingCom"};      // the opening drive is done
inline constexpr FlagPref Torch_Picked{"Torch_Picked"};        // the torch has been picked up
inline constexpr IntPref Selected_Weapon{"Selected_Weapon", 1};  // carried PickItemType, Fists

// The progress group in the order it is deleted.
inline constexpr std::array<std::string_view, 4> ProgressGroup{
    CarDrivingCom.key, Torch_Picked.key, Selected_Weapon.key, Level_Complete.key};

// ---- pick-up and play records nobody reads back (the default is never used)
inline constexpr IntPref key_Picked{"key_Picked", 0};
inline constexpr IntPref ScrewDriver{"ScrewDriver", 0};
inline constexpr IntPref Game_Tutorial{"Game_Tutorial", 0};
inline constexpr IntPref Player_Health{"Player_Health", 0};

// ---- settings
inline constexpr FloatPref Aim_Value{"Aim_Value", 2.5f};  // look sensitivity
inline constexpr IntPref Haptic_Index{"Haptic_Index", 1};  // selected haptic option button
inline constexpr IntPref Vibration{"Vibration", 1};        // 1: vibration on
inline constexpr FlagPref AcceptPolicy{"AcceptPolicy"};    // privacy policy accepted
inline constexpr IntPref RemoveAds{"RemoveAds", 0};        // non-zero: no advertisements
inline constexpr IntPref RateUsStatus{"RateUsStatus", 0};  // 0: not answered yet
inline constexpr IntPref Sound{"Sound", 1};                // 1: effects on
inline constexpr FloatPref Sound_Vol{"Sound_Vol", 1.0f};   // effects volume 0..1
inline constexpr IntPref Music{"Music", 1};                // 1: music on (never written)
// Music volume 0..1. Its reader at start uses 0.7; two other readers use their own defaults.
inline constexpr FloatPref Music_Vol{"Music_Vol", 0.7f};
inline constexpr float Music_VolPropertyDefault = 0.5f;  // through the sound service's musicVol
inline constexpr float Music_VolSliderDefault = 1.0f;    // on the settings panel's slider

}  // namespace PrefKeys

}  // namespace nw
