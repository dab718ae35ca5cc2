#pragma once
// A named thing in a scene: its components, its transform and its place in the hierarchy.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/reflect/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace nw {

class Scene;
class World;

namespace detail {
template <class T>
uint32_t HookMaskOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= HookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnAnimatorIK), void (Component::*)(int)>) m |= HookAnimatorIK;
    if constexpr (!std::is_same_v<decltype(&T::OnApplicationPause), void (Component::*)(bool)>) m |= HookApplicationPause;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) m |= HookStart;
    return m;
}
// The type description of a component class, with its hooks worked out from the class itself.
template <class T>
TypeInfo& ComponentTypeOf() {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo& info = TypeOf<T>();
    if (!info.isComponent) {
        info.isComponent = true;
        info.isAbstract = std::is_abstract_v<T>;
        info.hooks = HookMaskOf<T>();
        if (info.name.empty()) info.name = typeid(T).name();
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.create = [] { return std::unique_ptr<Component>(new T()); };
    }
    return info;
}
}  // namespace detail

class GameObject final : public Object {
public:
    // A new active object at the origin, in the active scene (or the given one).
    static GameObject* Create(std::string name = "GameObject", Scene* scene = nullptr);

    ~GameObject() override;
    std::string GetName() const override { return name_; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    // The id the scene file gave this object, empty when none (spawned copies have none).
    const std::string& sceneId() const { return sceneId_; }
    void SetSceneId(std::string id) { sceneId_ = std::move(id); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    // Path of names from the scene root: "/Hospital/Level 2/Zombie(Clone)".
    std::string Path() const;

    // ---- components
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(detail::ComponentTypeOf<T>()));
    }
    Component* AddComponent(const TypeInfo& type);
    const std::vector<Component*>& components() const { return componentList_; }

    template <class T>
    T* GetComponent() const {
        for (Component* c : componentList_)
            if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (Component* c : componentList_)
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    Component* GetComponent(const TypeInfo& type) const;
    Component* GetComponent(std::string_view typeName) const;

    // This object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject* go) {
            found = go->GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitHierarchy(includeInactive, [&](const GameObject* go) {
            for (T* t : go->GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // This object first, then its ancestors (active ones, unless includeInactive).
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = transform_; t; t = t->parent()) {
            const GameObject* go = t->gameObject();
            if (!includeInactive && !go->activeInHierarchy()) continue;
            if (T* c = go->GetComponent<T>()) return c;
        }
        return nullptr;
    }

    // ---- lookups over all loaded scenes
    // An active object by name, or by a path "/Root/Child/Grandchild".
    static GameObject* Find(std::string_view nameOrPath);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    static GameObject* FindWithTag(std::string_view tag);

    // Internal to the engine: visit this object and its descendants until fn returns false.
    template <class Fn>
    bool VisitHierarchy(bool includeInactive, Fn&& fn) const {
        if (!includeInactive && !activeInHierarchy_) return true;
        if (!fn(this)) return false;
        for (Transform* child : transform_->children())
            if (!child->gameObject()->VisitHierarchy(includeInactive, fn)) return false;
        return true;
    }

private:
    friend class World;
    friend class Scene;
    friend class Transform;
    GameObject();

    std::string name_;
    std::string sceneId_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyQueued_ = false;
    bool lifecycleHeld_ = false;  // being built by a load or a copy: no hooks yet
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Component*> componentList_;
    size_t worldSlot_ = 0;
    uint64_t order_ = 0;  // place in hierarchy order, as last numbered by the World
};

template <class T>
T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const { return gameObject_->GetComponentInChildren<T>(includeInactive); }
template <class T>
T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

// ---- object lifetime, as the game code calls it
// Takes effect at the end of the frame.
void Destroy(Object* object);
void Destroy(Object* object, float delay);
void DestroyImmediate(Object* object);
// Moves a root object (or the root of the given one) into the persistent scene.
void DontDestroyOnLoad(GameObject* object);
// A copy of the object and its hierarchy; references inside the copy point into the copy.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* originalComponent, Transform* parent = nullptr) {
    GameObject* copy = Instantiate(originalComponent->gameObject(), parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}

// The first component of a type on an active object in all loaded scenes, in scene order.
Component* FindObjectOfType(const TypeInfo& type, bool includeInactive = false);
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

}  // namespace nw

#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace nw {
namespace detail {
template <class T>
bool IsClass(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
}
template <class T>
T* AsClass(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(c);
    else
        return dynamic_cast<T*>(c);
}
inline bool Findable(const Component* c, bool includeInactive) {
    const GameObject* go = c->gameObject();
    const Scene* s = go->scene();
    return (includeInactive || go->activeInHierarchy()) && s && (s->isLoaded() || s->isPersistent());
}
}  // namespace detail

template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (Component* c : World::Current().ComponentsOfClass(TypeOf<T>(), &detail::IsClass<T>))
        if (detail::Findable(c, includeInactive)) return detail::AsClass<T>(c);
    return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (Component* c : World::Current().ComponentsOfClass(TypeOf<T>(), &detail::IsClass<T>))
        if (detail::Findable(c, includeInactive)) out.push_back(detail::AsClass<T>(c));
    return out;
}
}  // namespace nw
