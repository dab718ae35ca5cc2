/*
 * Swaps the current preferences store for one opened on the scene's own file in Awake, and puts
 * the earlier one back in OnDestroy, or in the destructor if the store is still held then.
 */
#include "src/game/SceneStore.h"

#include "engine/base/Log.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_COMPONENT(SceneStore, Component) { t.Field("fileName", &SceneStore::fileName); }

// Both are defined here because the header only declares PrefsStore, and the unique_ptr needs the
// full type to delete it.
SceneStore::SceneStore() = default;
SceneStore::~SceneStore() {
    if (store_ && &Prefs::Current() == store_.get()) Prefs::SetCurrent(previous_);
}

void SceneStore::Awake() {
    const std::filesystem::path name(fileName);
    // Only a plain relative name inside the data folder.
    bool inside = !fileName.empty() && name.is_relative();
    // Parts are compared whole: "a/../b" is refused, while "a..b" passes.
    for (const auto& part : name) inside = inside && part != "..";
    if (!inside) {
        Log::Error("SceneStore: fileName \"" + fileName + "\" must be a relative path inside the data folder; the scene uses the shared store", this);
        return;
    }
    previous_ = &Prefs::Current();
    store_ = std::make_unique<PrefsStore>();
    store_->Open(DataFolder() / name);
    Prefs::SetCurrent(store_.get());
}

void SceneStore::OnDestroy() {
    // The earlier store comes back only if this one is still current, so a later switch is kept.
    // This must precede the reset, or the current store would be a deleted one.
    if (store_ && &Prefs::Current() == store_.get()) Prefs::SetCurrent(previous_);
    store_.reset();
}

}  // namespace nw
