#pragma once
// The on-screen list of the selector's options: one entry per option under a vertical layout,
// the selected one highlighted as the selector announces it.
#include <cstdint>
#include <vector>

#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/VerticalLayout.h"
#include "src/player/DemoItemSelectionOptionElement_1.h"
#include "src/player/FPSItemSelector.h"

namespace nw {

class DemoItemSelectionCanvas_1 : public Component {
public:
    AssetRef<ObjectTemplate> selectionOptionPrefab;  // an entry with a DemoItemSelectionOptionElement_1
    Ref<FPSItemSelector> itemSelector;
    Ref<VerticalLayout> verticalGroupParent;
    std::vector<Ref<DemoItemSelectionOptionElement_1>> activeOptionElements;

    void onItemSelected(const InputItemOption& option);

    void Awake() override;
    void OnDestroy() override;

private:
    uint64_t listener_ = 0;
};

}  // namespace nw
