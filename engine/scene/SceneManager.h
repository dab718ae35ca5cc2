#pragma once
// Loads scenes by name or build index. A load asked for during a frame is applied at the start
// of the next one (frame step 2). A background load builds the scene a slice per frame; its
// progress stops at 0.9 while activation is held and reaches 1 once the scene is live.
// A broken scene is reported and the current one stays.
#include <memory>
#include <string>
#include <vector>

#include "engine/events/Event.h"
#include "engine/reflect/Reflect.h"

namespace nw {

class Scene;
class SceneBuilder;
class Engine;

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowSceneActivation = true;
    Event<> completed;

private:
    friend class SceneManager;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

class SceneManager {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // The build list: scene file paths by build index (content/scenes/build.json holds
    // {"scenes": ["content/scenes/Splash.scene.json", ...]}).
    bool LoadBuildList(const std::string& path, std::string* error = nullptr);
    void SetBuildList(std::vector<std::string> scenePaths);
    const std::vector<std::string>& buildList() const { return build_; }
    int sceneCountInBuildSettings() const { return static_cast<int>(build_.size()); }
    // The scene name a build entry or path stands for ("content/scenes/GamePlay.scene.json" -> "GamePlay").
    static std::string NameFromPath(const std::string& path);
    // The names a load by name finds: the build list's in build order, then the other scene
    // files in content/scenes in name order.
    std::vector<std::string> PlayableSceneNames() const;

    // Applied at the start of the next frame.
    void LoadScene(const std::string& nameOrPath);
    void LoadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& nameOrPath);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);

    // Loads now, replacing the loaded scenes (start-up, tests, the scenario runner).
    // Returns false with the error logged and kept when the file is broken.
    bool LoadSceneNow(const std::string& nameOrPath);
    bool LoadSceneJsonNow(const Json& scene, const std::string& file, int buildIndex = -1);

    Scene* GetActiveScene() const;
    const std::string& lastError() const { return lastError_; }

    // Frame step 2.
    void Step();

    Event<Scene&> sceneLoaded;

private:
    struct Request;
    bool Resolve(const std::string& nameOrPath, std::string& path, int& index) const;
    void StartAsync(const std::string& path, int index, std::shared_ptr<AsyncOperation> op, bool immediate);
    bool Activate(Request& r);
    void Fail(Request& r, const std::string& error);

    Engine& engine_;
    std::vector<std::string> build_;
    std::vector<std::unique_ptr<Request>> requests_;
    std::string lastError_;
};

}  // namespace nw
