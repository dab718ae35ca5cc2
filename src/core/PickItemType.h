#pragma once
// The items the player can pick up. Values 0 to 4 are the hand items and index every item
// table (selector options, HUD icons). The member names are shown to the player in pick-up
// messages, so they are spelled exactly as the player reads them.
#include <cstdint>

namespace nw {

enum class PickItemType : int32_t {
    Torch = 0,
    Fists = 1,
    Knife = 2,
    Axe = 3,
    HandGun = 4,
    Key = 5,
    Dool = 6,
    ScrewDriver = 7,
    Health = 8,
    PaitentRecord = 9,
    Carkey = 10,
    DrRoomAdress = 11,
    MachinePassword = 12,
};

// The member's name ("HandGun"); empty for a value outside the list.
const char* PickItemTypeName(PickItemType type);

}  // namespace nw
