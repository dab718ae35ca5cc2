#pragma once
// The connectivity gate: every checkInterval seconds of game time it asks the device whether
// it has a network, keeps the no-network popup up while it has none, and swaps the checking
// status for the found one once it has. The popup's retry button opens the network settings.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"

namespace nw {

class internetConnectivity : public Component {
public:
    Ref<GameObject> internetPopup;
    float checkInterval = 3;
    Ref<GameObject> updateVersion;
    Ref<GameObject> checkInternet;
    Ref<GameObject> latestVersion;

    void Start() override;
    void CheckInternetConnection();
    void ShowInternetPopup();
    void RetryInternetCheck();
    Routine CheckInternetConnectionRoutine();

private:
    void NetworkFound();
};

}  // namespace nw
