/*
 * Queues scene loads and carries them out one at a time in Step, which takes the front request
 * through parsing, building and activation. The new scene is built, asleep, beside the current
 * ones, and these are unloaded only in Activate, so a LoadError before that point leaves them
 * running. LoadScene and LoadSceneAsync merely add a request, while the Now variants add one and
 * call Step until it finishes. Each request shares an AsyncOperation with its caller, which
 * carries progress and outcome after the request itself is erased.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"

namespace nw {

namespace {
// Objects built per frame by a background load.
constexpr size_t kObjectsPerFrame = 200;
}

// State of one load, kept between frames. It moves from parsed to built to activated, and a
// background load may spend many Steps in the middle stage.
struct SceneManager::Request {
    std::string path;
    int buildIndex = -1;
    std::shared_ptr<AsyncOperation> op;
    bool immediate = false;  // LoadScene: built and activated in one go at step 2
    bool parsed = false;
    // Has to stay here until the build ends, because the builder's queued fields point into it.
    Json json;
    Scene* scene = nullptr;
    std::unique_ptr<SceneBuilder> builder;
    // Index of the next top-level object to build; children are built together with their parent
    // and are not counted.
    size_t next = 0;
    bool built = false;
    // The JSON came from the caller, so path is not read as a file.
    bool inlineJson = false;
};

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}
// Defined here because destroying the requests needs the complete Request type, which the header
// only declares.
SceneManager::~SceneManager() = default;

std::string SceneManager::NameFromPath(const std::string& path) {
    std::string name = path;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // The longer ending is tried first and the loop stops at the first match: "Menu.scene.json"
    // becomes "Menu", where trying ".json" first would leave "Menu.scene". A name that is nothing
    // but the ending is kept.
    for (const char* ext : {".scene.json", ".json"}) {
        const std::string e = ext;
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) {
            name.resize(name.size() - e.size());
            break;
        }
    }
    return name;
}

// Entries are gathered in a local list and swapped in only when all are strings, so a bad file
// leaves the previous build list in place.
bool SceneManager::LoadBuildList(const std::string& path, std::string* error) {
    auto result = ParseJsonFile(ContentPath(path));
    std::string err;
    if (!result.Ok()) {
        err = result.Error();
    } else {
        const Json& j = *result;
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
            err = path + ": expected {\"scenes\": [scene file paths]}";
        } else {
            std::vector<std::string> list;
            for (size_t i = 0; i < j["scenes"].size(); ++i) {
                if (!j["scenes"][i].is_string()) {
                    err = path + ": scenes[" + std::to_string(i) + "]: expected a scene file path";
                    break;
                }
                list.push_back(j["scenes"][i].get<std::string>());
            }
            if (err.empty()) build_ = std::move(list);
        }
    }
    if (!err.empty()) {
        Log::Error(err);
        if (error) *error = err;
        return false;
    }
    return true;
}

std::vector<std::string> SceneManager::PlayableSceneNames() const {
    std::vector<std::string> names;
    for (const std::string& path : build_) names.push_back(NameFromPath(path));
    std::vector<std::string> others;
    std::error_code ec;
    // With the error_code overload a missing folder yields no entries instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(ContentPath("content/scenes"), ec)) {
        const std::string file = entry.path().filename().string();
        const std::string ext = ".scene.json";
        if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0) continue;
        const std::string name = NameFromPath(file);
        if (std::find(names.begin(), names.end(), name) == names.end()) others.push_back(name);
    }
    // Directory order is unspecified, so these are sorted; the build list's names keep their own
    // order in front.
    std::sort(others.begin(), others.end());
    names.insert(names.end(), others.begin(), others.end());
    return names;
}

void SceneManager::SetBuildList(std::vector<std::string> scenePaths) { build_ = std::move(scenePaths); }

// The build list is searched first and its first match wins, which is the only way to get an index
// other than -1. On false, path and index are untouched.
bool SceneManager::Resolve(const std::string& nameOrPath, std::string& path, int& index) const {
    for (size_t i = 0; i < build_.size(); ++i)
        if (NameFromPath(build_[i]) == nameOrPath || build_[i] == nameOrPath) {
            path = build_[i];
            index = static_cast<int>(i);
            return true;
        }
    // A .json path is accepted without looking for the file; if it is missing, the load fails
    // later, in Step. The size test keeps the subtraction from wrapping.
    if (nameOrPath.size() > 5 && nameOrPath.compare(nameOrPath.size() - 5, 5, ".json") == 0) {
        path = nameOrPath;
        index = -1;
        return true;
    }
    // A scene by name that sits in content/scenes but not in the build list.
    const std::string guess = "content/scenes/" + nameOrPath + ".scene.json";
    if (std::filesystem::exists(ContentPath(guess))) {
        path = guess;
        index = -1;
        return true;
    }
    return false;
}

void SceneManager::LoadScene(const std::string& nameOrPath) {
    std::string path;
    int index = -1;
    if (!Resolve(nameOrPath, path, index)) {
        lastError_ = "Scene '" + nameOrPath + "' couldn't be loaded because it has not been added to the build list";
        Log::Error(lastError_);
        return;
    }
    // The caller never sees this operation, but Step, Fail and Activate write to the one in every
    // request.
    StartAsync(path, index, std::make_shared<AsyncOperation>(), true);
}

void SceneManager::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        lastError_ = "Cannot load scene: build index " + std::to_string(buildIndex) + " is out of range (" +
                     std::to_string(build_.size()) + " scenes in the build list)";
        Log::Error(lastError_);
        return;
    }
    StartAsync(build_[static_cast<size_t>(buildIndex)], buildIndex, std::make_shared<AsyncOperation>(), true);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& nameOrPath) {
    auto op = std::make_shared<AsyncOperation>();
    std::string path;
    int index = -1;
    if (!Resolve(nameOrPath, path, index)) {
        lastError_ = "Scene '" + nameOrPath + "' couldn't be loaded because it has not been added to the build list";
        Log::Error(lastError_);
        // The operation comes back already finished, so a caller that polls isDone() does not wait
        // forever. The completed event fires only from Activate, so failure has to be read from
        // failed().
        op->failed_ = true;
        op->done_ = true;
        return op;
    }
    StartAsync(path, index, op, false);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        lastError_ = "Cannot load scene: build index " + std::to_string(buildIndex) + " is out of range";
        Log::Error(lastError_);
        op->failed_ = true;
        op->done_ = true;
        return op;
    }
    StartAsync(build_[static_cast<size_t>(buildIndex)], buildIndex, op, false);
    return op;
}

void SceneManager::StartAsync(const std::string& path, int index, std::shared_ptr<AsyncOperation> op, bool immediate) {
    auto r = std::make_unique<Request>();
    r->path = path;
    r->buildIndex = index;
    r->op = std::move(op);
    r->immediate = immediate;
    // Nothing is read or built until Step gets to it. LoadSceneNow relies on the new request being
    // at the back.
    requests_.push_back(std::move(r));
}

// The builder discards its objects before their scene is unloaded, while its pointers still refer
// to them. The request stays in the queue, because r refers to it; Step erases it afterwards.
void SceneManager::Fail(Request& r, const std::string& error) {
    lastError_ = error;
    Log::Error("Scene load failed: " + error);
    if (r.builder) r.builder->Discard();
    if (r.scene) World::Current().UnloadScene(r.scene);
    r.scene = nullptr;
    r.builder.reset();
    r.op->failed_ = true;
    r.op->done_ = true;
}

bool SceneManager::Activate(Request& r) {
    World& w = World::Current();
    // Everything of the old scenes goes; the persistent scene stays.
    for (Scene* s : w.LoadedScenes())
        if (!s->isPersistent() && s != r.scene) w.UnloadScene(s);
    // The scene is marked loaded and made active before any root is released, so hooks that run on
    // waking already see it as the active scene.
    r.scene->loaded_ = true;
    w.SetActiveScene(r.scene);
    // Copied, because the list belongs to the builder destroyed on the next line.
    std::vector<GameObject*> roots = r.builder->roots();
    r.builder.reset();
    // Waking one root can run code that destroys a later one, hence the check before each release.
    for (GameObject* root : roots)
        if (!root->IsDestroyed()) w.ReleaseHeld(root);
    // Set before the notifications, so that handlers see a finished operation.
    r.op->progress_ = 1.0f;
    r.op->done_ = true;
    Scene& scene = *r.scene;
    // A handler may call LoadScene here. The queue's vector can then reallocate, but r stays valid
    // because each Request has its own heap allocation.
    engine_.NotifySceneLoaded(scene);
    sceneLoaded.Invoke(scene);
    r.op->completed.Invoke();
    return true;
}

void SceneManager::Step() {
    World& w = World::Current();
    // One request at a time, in the order they were made; a plain load replaces any
    // background load still being built.
    for (size_t i = 0; i + 1 < requests_.size(); ++i) {
        // Only the newest request can replace others, and only background ones. With background A,
        // background B and plain C queued, A and B fail and C runs; with two plain loads queued,
        // both run in order.
        if (requests_.back()->immediate && !requests_[i]->immediate) {
            if (requests_[i]->builder) requests_[i]->builder->Discard();
            if (requests_[i]->scene) w.UnloadScene(requests_[i]->scene);
            requests_[i]->op->failed_ = true;
            requests_[i]->op->done_ = true;
            requests_[i]->scene = nullptr;
        }
    }
    std::erase_if(requests_, [](auto& r) { return r->op->done_; });
    if (requests_.empty()) return;
    Request& r = *requests_.front();
    try {
        // Runs once per request. The scene is created only after the top level has passed its
        // check, and stays marked as not loaded until Activate.
        if (!r.parsed) {
            if (!r.inlineJson) r.json = ReadSceneJson(r.path);
            CheckSceneTopLevel(r.json, r.path);
            r.parsed = true;
            const std::string name = r.json.contains("name") ? r.json["name"].get<std::string>() : NameFromPath(r.path);
            r.scene = w.CreateScene(name, r.path, r.buildIndex);
            r.scene->loaded_ = false;
            r.builder = std::make_unique<SceneBuilder>(r.path, r.scene);
        }
        const Json& objects = r.json["objects"];
        const size_t total = objects.size();
        if (!r.built) {
            // A plain load takes everything in one go. A background load of 450 objects stops at
            // 200, 400 and 450 in three Steps.
            const size_t end = r.immediate ? total : std::min(total, r.next + kObjectsPerFrame);
            {
                // The hold covers only this slice, so the rest of the frame can wake its own
                // objects. What was built stays asleep until Activate releases it.
                WorldHold hold(w);
                for (; r.next < end; ++r.next)
                    r.builder->BuildObject(objects[r.next], nullptr, "objects[" + std::to_string(r.next) + "]");
                if (r.next >= total) {
                    // Waits for the last object, since a field in the first may refer to it by id.
                    r.builder->ApplyFields();
                    r.built = true;
                }
            }
            // For 450 objects the three slices report 0.4, 0.8 and 0.9. An empty scene goes
            // straight to 0.9, which also avoids dividing by zero.
            r.op->progress_ = total ? 0.9f * static_cast<float>(r.next) / static_cast<float>(total) : 0.9f;
            // Pins the value, as the rounded product and quotient above need not give exactly 0.9.
            if (r.built) r.op->progress_ = 0.9f;
            if (!r.built || !r.immediate) return;  // a background load activates no earlier than next frame
        }
        // A background load with activation switched off stays at the front and blocks the
        // requests behind it until it is allowed or a plain load replaces it.
        if (r.immediate || r.op->allowSceneActivation) {
            Activate(r);
            requests_.erase(requests_.begin());
        }
    } catch (const LoadError& e) {
        Fail(r, e.what());
        // Erased only after Fail, because r refers to this element.
        requests_.erase(requests_.begin());
    }
}

bool SceneManager::LoadSceneNow(const std::string& nameOrPath) {
    std::string path;
    int index = -1;
    if (!Resolve(nameOrPath, path, index)) {
        lastError_ = "Scene '" + nameOrPath + "' couldn't be loaded because it has not been added to the build list";
        Log::Error(lastError_);
        return false;
    }
    StartAsync(path, index, std::make_shared<AsyncOperation>(), true);
    // Kept separately because Step erases the request before the loop below reads the result.
    // Plain loads queued earlier still run first, so several Steps may be needed.
    auto op = requests_.back()->op;
    // Earlier requests are superseded by this one.
    while (!requests_.empty() && !op->isDone()) Step();
    return !op->failed();
}

bool SceneManager::LoadSceneJsonNow(const Json& scene, const std::string& file, int buildIndex) {
    auto r = std::make_unique<Request>();
    r->path = file;
    r->buildIndex = buildIndex;
    r->op = std::make_shared<AsyncOperation>();
    r->immediate = true;
    r->inlineJson = true;
    // The request needs its own copy, since queued fields point into it during the build.
    r->json = scene;
    auto op = r->op;
    requests_.push_back(std::move(r));
    while (!requests_.empty() && !op->isDone()) Step();
    return !op->failed();
}

Scene* SceneManager::GetActiveScene() const { return World::Current().activeScene(); }

}  // namespace nw
