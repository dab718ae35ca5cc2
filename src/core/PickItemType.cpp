/*
 * Turns item values into their names, by a table for code that needs the text and by an enum
 * registration for reflection; the two lists are separate and must agree.
 */
#include "src/core/PickItemType.h"

#include "engine/reflect/Reflect.h"

namespace nw {

namespace {
// Position is the enum value, so HandGun (4) is the fifth entry. A new item must take the same
// place here as in the enum.
constexpr const char* kNames[] = {"Torch", "Fists", "Knife", "Axe", "HandGun", "Key", "Dool", "ScrewDriver",
                                  "Health", "PaitentRecord", "Carkey", "DrRoomAdress", "MachinePassword"};
}  // namespace

// Both ends are checked before indexing: -1 and 13 each give an empty string, never null.
const char* PickItemTypeName(PickItemType type) {
    const auto i = static_cast<int32_t>(type);
    return i >= 0 && i < static_cast<int32_t>(std::size(kNames)) ? kNames[i] : "";
}

NW_REGISTER_ENUM(PickItemType, {{"Torch", PickItemType::Torch},
                                {"Fists", PickItemType::Fists},
                                {"Knife", PickItemType::Knife},
                                {"Axe", PickItemType::Axe},
                                {"HandGun", PickItemType::HandGun},
                                {"Key", PickItemType::Key},
                                {"Dool", PickItemType::Dool},
                                {"ScrewDriver", PickItemType::ScrewDriver},
                                {"Health", PickItemType::Health},
                                {"PaitentRecord", PickItemType::PaitentRecord},
                                {"Carkey", PickItemType::Carkey},
                                {"DrRoomAdress", PickItemType::DrRoomAdress},
                                {"MachinePassword", PickItemType::MachinePassword}});

}  // namespace nw
