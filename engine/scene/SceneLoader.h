#pragma once
// Scene files and templates (DESIGN: objects nested by `children`, components with fields by
// name, templates with overrides). Everything is built with hooks held and every field set
// before any Awake runs; a broken file is rejected whole with the file, the JSON path and what
// was expected, and nothing of it stays behind.
#include <memory>
#include <string>
#include <vector>

#include "engine/reflect/Reflect.h"
#include "engine/scene/Assets.h"
#include "engine/scene/World.h"

namespace nw {

// Holds the world's wake-ups while objects are built and releases the hold however the build
// ends (an error thrown half-way included).
class WorldHold {
public:
    explicit WorldHold(World& world) : world_(world) { world_.PushHold(); }
    ~WorldHold() { world_.PopHold(); }
    WorldHold(const WorldHold&) = delete;
    WorldHold& operator=(const WorldHold&) = delete;

private:
    World& world_;
};

class GameObject;
class Scene;
class Transform;

// A template file: one object in the scene-file object format.
class ObjectTemplate : public Asset {
public:
    Json object;
    std::string file;
    // A woken copy under `parent` (or at the active scene's root); null and an error logged
    // when the template is broken.
    GameObject* Spawn(Transform* parent = nullptr) const;
};

class SceneBuilder {
public:
    SceneBuilder(std::string file, Scene* scene);
    // Creates the object (and its children, or its template) held; throws LoadError.
    GameObject* BuildObject(const Json& j, Transform* parent, const std::string& path);
    // Sets every field collected so far; throws LoadError.
    void ApplyFields();
    // Throws away everything built (no hooks ran).
    void Discard();
    const std::vector<GameObject*>& roots() const { return roots_; }
    LoadContext& context() { return ctx_; }

private:
    struct Pending {
        Component* component;
        const Json* fields;
        std::string path;
        LoadContext* ctx;
    };
    GameObject* BuildPlain(const Json& j, Transform* parent, const std::string& path, LoadContext& ctx, bool isTemplateRoot);
    GameObject* BuildFromTemplate(const Json& j, Transform* parent, const std::string& path);
    void ApplyPlacement(GameObject* go, const Json& j, const std::string& path, LoadContext& ctx);

    std::string file_;
    Scene* scene_;
    LoadContext ctx_;
    std::vector<std::unique_ptr<LoadContext>> templateContexts_;
    std::vector<std::shared_ptr<ObjectTemplate>> templates_;  // keeps template JSON alive
    std::vector<std::unique_ptr<Json>> ownedJson_;
    std::vector<Pending> pending_;
    std::vector<GameObject*> roots_;
};

// Reads a scene file (or inline scene JSON) and checks its top level; throws LoadError.
Json ReadSceneJson(const std::string& path);
void CheckSceneTopLevel(const Json& scene, const std::string& file);

}  // namespace nw
