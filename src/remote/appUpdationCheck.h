#pragma once
// The start-up's update check: waits for a network, fetches and activates the remote values
// (the ad switches become live then), and either raises the blocking update dialog for a newer
// live version or lets the first scene move on to build index 1 after a 3 s hold. Without a
// network the game moves on at once (after the hold) and the check runs when a network comes.
// Publishes appOpenCheck, which lets an app-open ad follow one of the game's own full-screen
// ads.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "src/core/platform/RemoteConfig.h"

namespace nw {

class appUpdationCheck : public Component {
public:
    std::string versionCheckConfigKey;
    std::string liveVersionKey;
    std::string appOpenKey;
    std::string gameLink;
    Ref<GameObject> updateDialogueBox;
    bool isVersionCheckEnable = false;
    double liveVersionNumber = 0;
    std::string currentVersionNumber;
    bool appOpenCheck = false;
    bool ReadyForNextScene = false;
    float count = 0;
    bool staticOneTime = false;

    void OnEnable() override;
    void Update() override;

    void applicationLink();
    void showFetchData();
    void FetchDataAsync();

    // The application's version text as a decimal number: "1.2" is 1.2, "0.1.0" reads its
    // first two parts (0.1); none when it starts with no number.
    static std::optional<double> VersionAsNumber(const std::string& version);

private:
    Routine CheckInternetConnection();
    void RemoteStartUp();
    void FetchComplete(TaskStatus status);
    bool started_ = false;
};

}  // namespace nw
