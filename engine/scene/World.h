#pragma once
// Owns every object of every loaded scene and runs their lifecycle: Awake, OnEnable, Start,
// the per-frame hook lists in creation order, OnDisable, OnDestroy and the end-of-frame
// destroys. One World per Engine; World::Current() is the running one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace nw {

class Component;
class GameObject;
class Object;
class Transform;
struct TypeInfo;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();
    static void SetCurrent(World* world);

    // ---- scenes
    Scene* activeScene() const { return active_; }
    Scene* persistentScene() const { return persistent_.get(); }
    Scene* CreateScene(std::string name, std::string path = {}, int buildIndex = -1);
    void SetActiveScene(Scene* scene);
    // Destroys every object of the scene now (OnDisable, OnDestroy) and forgets the scene.
    void UnloadScene(Scene* scene);
    std::vector<Scene*> LoadedScenes() const;
    // Every object of every loaded scene, persistent scene last, in hierarchy order; stop by
    // returning false.
    void VisitLoadedObjects(const std::function<bool(GameObject*)>& fn) const;

    // ---- objects
    GameObject* CreateObject(std::string name, Scene* scene);
    void MoveToScene(GameObject* root, Scene* scene);
    void Destroy(Object* object, float delay = 0.0f);
    void DestroyImmediate(Object* object);
    GameObject* Instantiate(const GameObject* original, Transform* parent);

    // While held, new objects get no hooks: a scene load or a copy builds every object and
    // sets every field first, then releases its roots so that Awake sees the finished state.
    void PushHold() { ++holdDepth_; }
    void PopHold() { --holdDepth_; }
    void ReleaseHeld(GameObject* root);
    // Throws away held objects that never woke (a load that failed): no hooks run.
    void DiscardHeld(GameObject* root);

    // ---- the frame loop's passes (called by the Engine in order)
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void RunAnimatorIK(int layer);
    void RunApplicationPause(bool paused);
    // Delayed destroys whose time has come, then every queued destroy.
    void FlushDestroys(double gameTime);
    size_t objectCount() const { return objectCount_; }

    // ---- components by class
    // Every live component whose class is the asked one or derives from it, on objects reached
    // from a scene's roots, in hierarchy order: scenes in creation order and the persistent
    // scene last, objects depth first, an object's components in their order. `key` names the
    // class (TypeOf<T>()) and `test` says whether a component is one; it runs once per concrete
    // component type, never per frame. Lists follow AddComponent and destroys as they happen;
    // the order is worked out again only after the hierarchy changed. Callers filter by
    // activity (FindObjectsOfType does). The reference lasts until the next add, destroy or
    // hierarchy change.
    using ClassTest = bool (*)(const Component*);
    const std::vector<Component*>& ComponentsOfClass(const TypeInfo& key, ClassTest test);
    // Called by whatever reorders the hierarchy (parents, sibling order, scene roots).
    static void NoteHierarchyChanged();

    // ---- used by GameObject, Component and Transform
    Component* AddComponent(GameObject* go, const TypeInfo& type);
    void SetActive(GameObject* go, bool value);
    void SetEnabled(Component* c, bool value);
    void OnParentChanged(GameObject* go, bool wasActiveInHierarchy);
    void DetachRoot(GameObject* go);
    void AttachRoot(GameObject* go, Scene* scene, int index = -1);

    // Called when a component's object becomes inactive or the component dies; lets the
    // routine and delayed-call schedulers drop what belongs to it.
    std::function<void(Component*)> onComponentDeactivated;
    std::function<void(Component*)> onComponentDestroyed;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Scene* active_ = nullptr;
    std::unique_ptr<Scene> persistent_;
    size_t objectCount_ = 0;
    int holdDepth_ = 0;
    uint64_t nextCreationIndex_ = 1;

    void Activate(GameObject* go);    // becoming active in hierarchy
    void Deactivate(GameObject* go);  // leaving active in hierarchy
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void RefreshActive(GameObject* go, bool parentActive);
    void NumberObjects();
};

}  // namespace nw
