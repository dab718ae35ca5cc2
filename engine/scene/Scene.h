#pragma once
// A loaded scene: its root objects in order. The persistent scene holds what was kept across
// loads with DontDestroyOnLoad.
#include <string>
#include <vector>

namespace nw {

class GameObject;

class Scene {
public:
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    bool isPersistent() const { return persistent_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }

private:
    friend class World;
    friend class SceneManager;
    std::string name_;
    std::string path_;
    int buildIndex_ = -1;
    bool loaded_ = true;
    bool persistent_ = false;
    std::vector<GameObject*> roots_;
};

}  // namespace nw
