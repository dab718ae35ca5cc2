/*
 * Routes selections from three sources through Select: Start takes the first option, Update
 * follows key presses, and EquitItem takes an index from other code. Select updates the hands
 * first and raises OnItemSelected afterwards, so any hands present have been given the item before
 * listeners run.
 */
#include "src/player/FPSItemSelector.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_RECORD(InputItemOption) {
    t.Field("InputKey", &InputItemOption::InputKey);
    t.Field("ItemAsset", &InputItemOption::ItemAsset);
}

NW_REGISTER_COMPONENT(FPSItemSelector, Component) {
    t.Field("SelectionOptions", &FPSItemSelector::SelectionOptions);
    t.Field("handsController", &FPSItemSelector::handsController);
    t.Method("EquitItem", &FPSItemSelector::EquitItem);
}

// Counting from Alpha1 to Alpha9 relies on the digit keys having consecutive enum values.
FPSItemSelector::FPSItemSelector() {
    for (int key = static_cast<int>(KeyCode::Alpha1); key <= static_cast<int>(KeyCode::Alpha9); ++key) {
        InputItemOption option;
        option.InputKey = static_cast<KeyCode>(key);
        SelectionOptions.push_back(option);
    }
}

void FPSItemSelector::Select(const InputItemOption& option, bool requireHands) {
    if (FPSHandsController* hands = handsController.get()) {
        hands->SetHeldItem(option.ItemAsset);
    } else if (requireHands) {
        Log::Error("FPSItemSelector.EquitItem(): handsController == null", this);
        return;
    }
    // Without hands the selection is still announced, unless requireHands stopped it above.
    // Listeners receive a reference to the list entry, not a copy, which lets them compare
    // addresses.
    if (OnItemSelected.listenerCount() > 0) OnItemSelected.Invoke(option);
}

void FPSItemSelector::EquitItem(int itemType) {
    // With the nine default options, 0 to 8 are accepted.
    if (itemType < 0 || itemType >= static_cast<int>(SelectionOptions.size())) {
        Log::Error("FPSItemSelector.EquitItem(): no option " + std::to_string(itemType) + " (the list has " +
                       std::to_string(SelectionOptions.size()) + ")",
                   this);
        return;
    }
    Select(SelectionOptions[static_cast<size_t>(itemType)], true);
}

void FPSItemSelector::Start() {
    if (!SelectionOptions.empty()) Select(SelectionOptions.front(), false);
}

void FPSItemSelector::Update() {
    // Every option pressed this frame is selected in turn: the last in list order ends up held.
    for (size_t i = 0; i < SelectionOptions.size(); ++i)
        if (Input::GetKeyDown(SelectionOptions[i].InputKey)) Select(SelectionOptions[i], false);
}

}  // namespace nw
