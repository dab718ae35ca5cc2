#pragma once
// Gives a scene stored preferences of its own, so that playing it leaves the story's progress
// alone: the playable slices keep their level index, drive flag and picked items in
// DataFolder()/fileName instead of the story's prefs.db. The scene's first object should carry
// it, so that it is in place before anything else reads a preference; the store in use before
// comes back when the scene goes.
#include <memory>
#include <string>

#include "engine/scene/Component.h"

namespace nw {

class PrefsStore;

class SceneStore : public Component {
public:
    std::string fileName;  // relative to the data folder, e.g. "slices/Slice.prefs.db"

    SceneStore();
    ~SceneStore() override;

    void Awake() override;
    void OnDestroy() override;

private:
    std::unique_ptr<PrefsStore> store_;
    PrefsStore* previous_ = nullptr;
};

}  // namespace nw
