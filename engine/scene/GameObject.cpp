/*
 * Forwards creation, activation, copying and destruction to the current World, which holds the
 * objects, and answers lookups by walking the scenes it has loaded. Name and tag lookups see only
 * objects active in the hierarchy, while the type lookup can be told to include inactive ones.
 * Component's small accessors are here too and go through the owning object.
 */
#include "engine/scene/GameObject.h"

#include "engine/base/Log.h"
#include "engine/scene/World.h"

namespace nw {

GameObject::GameObject() = default;
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Scene* scene) {
    World& w = World::Current();
    return w.CreateObject(std::move(name), scene ? scene : w.activeScene());
}

// A layer outside 0..31 is logged and dropped, and the object keeps the layer it had.
void GameObject::SetLayer(int l) {
    if (l < 0 || l > 31) {
        Log::Error("GameObject.SetLayer: layer " + std::to_string(l) + " is outside 0..31 on " + name_);
        return;
    }
    layer_ = l;
}

void GameObject::SetActive(bool value) { World::Current().SetActive(this, value); }

std::string GameObject::Path() const {
    std::string path;
    // Climbs from this object to the root and puts each name in front, so a Door under Hospital
    // becomes "/Door" and then "/Hospital/Door".
    for (const Transform* t = transform_; t; t = t->parent()) path = "/" + t->gameObject()->name() + path;
    return path;
}

Component* GameObject::AddComponent(const TypeInfo& type) { return World::Current().AddComponent(this, type); }

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (Component* c : componentList_)
        if (c->type().IsA(&type)) return c;
    return nullptr;
}
// A type name the registry does not know gives null, the same answer as a component that is not
// there.
Component* GameObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* t = TypeRegistry::Get().Find(typeName);
    return t ? GetComponent(*t) : nullptr;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    GameObject* found = nullptr;
    if (!nameOrPath.empty() && nameOrPath.front() == '/') {
        std::string_view rest = nameOrPath.substr(1);
        const size_t slash = rest.find('/');
        // For "/Hospital/Level 2/Door" the slash is at 8, so the root name is "Hospital" and
        // "Level 2/Door" is looked up below it. Without a second slash, npos makes substr take
        // everything that is left.
        const std::string_view rootName = rest.substr(0, slash);
        for (Scene* s : World::Current().LoadedScenes()) {
            for (GameObject* root : s->rootObjects()) {
                if (root->name() != rootName) continue;
                // A path of just a root name is settled by the first root that matches, active or
                // not. A longer path that finds nothing active under one root goes on to the next
                // root of the same name.
                if (slash == std::string_view::npos) return root->activeInHierarchy() ? root : nullptr;
                if (Transform* t = root->transform()->Find(rest.substr(slash + 1)))
                    if (t->gameObject()->activeInHierarchy()) return t->gameObject();
            }
        }
        return nullptr;
    }
    World::Current().VisitLoadedObjects([&](GameObject* go) {
        if (go->activeInHierarchy() && go->name() == nameOrPath) {
            found = go;
            // Returning false ends the visit, so the first match is kept.
            return false;
        }
        return true;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    World::Current().VisitLoadedObjects([&](GameObject* go) {
        if (go->activeInHierarchy() && go->tag() == tag) out.push_back(go);
        return true;
    });
    return out;
}
// Collects every match before taking the first, so it costs a full walk of the loaded objects.
GameObject* GameObject::FindWithTag(std::string_view tag) {
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

Component* FindObjectOfType(const TypeInfo& type, bool includeInactive) {
    Component* found = nullptr;
    World::Current().VisitLoadedObjects([&](GameObject* go) {
        if (!includeInactive && !go->activeInHierarchy()) return true;
        // Overwritten at each object visited, which is fine because the walk stops at the first
        // non-null result. The component's own enabled switch is not looked at.
        found = go->GetComponent(type);
        return found == nullptr;
    });
    return found;
}

void Destroy(Object* object) { World::Current().Destroy(object, 0.0f); }
void Destroy(Object* object, float delay) { World::Current().Destroy(object, delay); }
void DestroyImmediate(Object* object) { World::Current().DestroyImmediate(object); }

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    World& w = World::Current();
    // Scene membership is changed from the root, so passing a child takes its whole tree along.
    GameObject* root = object->transform()->root()->gameObject();
    w.MoveToScene(root, w.persistentScene());
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    return World::Current().Instantiate(original, parent);
}
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    World& w = World::Current();
    // Placed before it wakes, so Awake and OnEnable see the final placement.
    w.PushHold();
    GameObject* copy = w.Instantiate(original, parent);
    // Popped before the null test, so that a failed copy does not leave the hold in place.
    w.PopHold();
    if (!copy) return nullptr;
    copy->transform()->SetPositionAndRotation(position, rotation);
    w.ReleaseHeld(copy);
    return copy;
}

// ---- Component

Component::Component() = default;
Component::~Component() = default;

// This and the accessors below accept a component with no object yet, answering null, an empty
// name or false.
Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
std::string Component::GetName() const { return gameObject_ ? gameObject_->name() : std::string(); }
void Component::SetEnabled(bool value) { World::Current().SetEnabled(this, value); }
bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->CompareTag(tag); }

}  // namespace nw
