#pragma once
// The remote ad switches: one yes-or-no question per ad kind, answered from the values the
// remote-configuration service has activated, and yes whenever the key has no usable value, so
// a missing or failed configuration never silences ads. Asked at the moment of use, never
// cached. HideRemotelyBtn swaps a button for another by the rewarded switch.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace nw {

class RemoteConfigChecker : public Component {
public:
    bool allowDebug = false;  // log every switch at start and warn for each missing key
    std::string keyDebugAds{"debugad"};
    std::string keyAppopen{"showappopen"};
    std::string keyBanner{"showbanner"};
    std::string keyBigBanner{"showbigbanner"};
    std::string keyInter{"showinter"};
    std::string keyRewarded{"showvideo"};
    std::string keyRewardedInter{"showintervideo"};

    void Start() override;

    bool CanDebugAd() const { return GetBoolOrTrue(keyDebugAds); }
    bool CanShowAppopen() const { return GetBoolOrTrue(keyAppopen); }
    bool CanShowBanner() const { return GetBoolOrTrue(keyBanner); }
    bool CanShowBigBanner() const { return GetBoolOrTrue(keyBigBanner); }
    bool CanShowInter() const { return GetBoolOrTrue(keyInter); }
    bool CanShowRewarded() const { return GetBoolOrTrue(keyRewarded); }
    bool CanShowRewardedInter() const { return GetBoolOrTrue(keyRewardedInter); }

    // The service's boolean reading of a remote key, for keys whose missing value means false
    // (the update check's). A value that is not a boolean is reported once and reads `fallback`.
    static bool ReadBool(const std::string& key, bool fallback, const Object* context = nullptr);

private:
    bool GetBoolOrTrue(const std::string& key) const;
    void LogAllRemoteConfigValues() const;
    void LogConfig(const std::string& label, bool value) const;
};

class HideRemotelyBtn : public Component {
public:
    Ref<GameObject> otherBtn;
    void OnEnable() override;
};

}  // namespace nw
