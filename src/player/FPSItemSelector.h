#pragma once
// Decides which item the hands hold: an ordered list of options, each an input key and an item.
// At start the first option's item goes to the hands; a press of an option's key selects it; the
// player hub selects by item type through EquitItem (entry i holds the item of PickItemType i).
// Every selection is announced through OnItemSelected.
#include <vector>

#include "engine/events/Event.h"
#include "engine/input/KeyCode.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "src/player/FPSHandsController.h"
#include "src/player/FPSItem.h"

namespace nw {

// One option: its key and its item (none empties the hands). Listeners tell options apart by
// identity: the entry of the selector's list.
struct InputItemOption {
    NW_RECORD;
    KeyCode InputKey = KeyCode::None;
    AssetRef<FPSItem> ItemAsset;
};

class FPSItemSelector : public Component {
public:
    FPSItemSelector();

    std::vector<InputItemOption> SelectionOptions;  // nine options on Alpha1..Alpha9, no items
    Ref<FPSHandsController> handsController;
    Event<const InputItemOption&> OnItemSelected;   // raised after every selection

    // Selects SelectionOptions[itemType] (a PickItemType value).
    void EquitItem(int itemType);

    void Start() override;
    void Update() override;

private:
    // requireHands: EquitItem cannot do without the hands; the other paths just skip them.
    void Select(const InputItemOption& option, bool requireHands);
};

}  // namespace nw
