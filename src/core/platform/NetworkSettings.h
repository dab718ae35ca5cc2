#pragma once
// The device's own network-settings screen (Wi-Fi on a phone), for a player told to connect.
// Opening it is a request; whether the player connects is seen in the reachability report.
namespace nw {

class NetworkSettingsService {
public:
    virtual ~NetworkSettingsService() = default;
    // True when the screen was asked for.
    virtual bool OpenWifiSettings() = 0;
};

}  // namespace nw
