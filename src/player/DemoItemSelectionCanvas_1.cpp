/*
 * Builds the option list once, in Awake: each option gets a spawned entry that is bound to it and
 * kept, and then a listener passes the selector's announcements to onItemSelected. Entries
 * recognise their option by its address inside the selector's SelectionOptions, so that list must
 * not be resized or reordered while the entries live.
 */
#include "src/player/DemoItemSelectionCanvas_1.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"

namespace nw {

NW_REGISTER_COMPONENT(DemoItemSelectionCanvas_1, Component) {
    using C = DemoItemSelectionCanvas_1;
    t.Field("selectionOptionPrefab", &C::selectionOptionPrefab);
    t.Field("itemSelector", &C::itemSelector);
    t.Field("verticalGroupParent", &C::verticalGroupParent);
    t.Field("activeOptionElements", &C::activeOptionElements);
}

void DemoItemSelectionCanvas_1::Awake() {
    FPSItemSelector* selector = itemSelector.get();
    VerticalLayout* layout = verticalGroupParent.get();
    // With one of the three missing there are no entries and no listener, and listener_ stays 0,
    // which OnDestroy takes as nothing to remove.
    if (!selectionOptionPrefab || !selector || !layout) return;
    for (const InputItemOption& option : selector->SelectionOptions) {
        GameObject* entry = selectionOptionPrefab->Spawn(layout->transform());
        if (!entry) continue;  // the spawn has said what was wrong with the template
        entry->transform()->SetAsLastSibling();
        auto* element = entry->GetComponent<DemoItemSelectionOptionElement_1>();
        if (!element) {
            Log::Error("DemoItemSelectionCanvas_1: the option template has no DemoItemSelectionOptionElement_1", this);
            Destroy(entry);
            continue;
        }
        // The element keeps the option's address, so the loop has to go by reference; a copy would
        // be gone after this pass.
        element->BindToOption(option);
        activeOptionElements.emplace_back(element);
    }
    // The list dies before the selector in most scenes: the listener checks it is still here.
    Ref<DemoItemSelectionCanvas_1> self(this);
    listener_ = selector->OnItemSelected.AddListener([self](const InputItemOption& option) {
        if (DemoItemSelectionCanvas_1* canvas = self.get()) canvas->onItemSelected(option);
    });
}

void DemoItemSelectionCanvas_1::OnDestroy() {
    if (FPSItemSelector* selector = itemSelector.get(); selector && listener_) selector->OnItemSelected.RemoveListener(listener_);
}

// Every living entry is told yes or no, which also clears the previous highlight. An equal copy of
// an option would match no entry and leave them all unselected.
void DemoItemSelectionCanvas_1::onItemSelected(const InputItemOption& option) {
    for (const Ref<DemoItemSelectionOptionElement_1>& element : activeOptionElements)
        if (DemoItemSelectionOptionElement_1* e = element.get()) e->UpdateSelectionHighlight(e->OptionBinding() == &option);
}

}  // namespace nw
