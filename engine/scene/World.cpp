/*
 * Owns the scenes and game objects, and decides when components wake, start, run and die. New
 * components are filed in per-hook lists for the frame passes and in per-type tables for class
 * queries; activation changes flow down the hierarchy through RefreshActive, and a first enable
 * queues a component for RunStarts. Destroy requests wait in queues until FlushDestroys, which
 * frees them and then compacts the lists. Hooks can change nearly anything while they run, so
 * passes leave nulls in place of erased entries, and activation code holds weak references that it
 * checks again after a call.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/GameObject.h"

namespace nw {

namespace {
// The first World built takes this place by itself; later ones need SetCurrent. Transform reaches
// its world through it when parents or root order change.
World* gCurrent = nullptr;
// Bumped by every change of hierarchy order; each World renumbers its objects lazily.
uint64_t gHierarchyVersion = 1;

std::string NameOfContext(const Object* o) { return o ? o->GetName() : std::string(); }
}  // namespace

// The lists below hold raw pointers to components owned by their GameObjects, so a component has
// to pass through NullOut and Untrack before it is freed.
struct World::Impl {
    // Each object stores its index here in worldSlot_, which lets DestroyNow remove it without a
    // search.
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<std::unique_ptr<Scene>> scenes;
    // Per-frame hook lists in creation order; a destroyed component leaves a null behind
    // until the end of the frame.
    std::vector<Component*> update, late, fixed, ik, pause;
    // Enabled components whose type has a Start hook that has not run yet; queuedForStart_ on the
    // component mirrors its presence and prevents a second entry.
    std::vector<Component*> startQueue;
    std::vector<GameObject*> destroyObjects;
    std::vector<Component*> destroyComponents;
    struct Delayed {
        Ref<Object> target;
        double due;
    };
    // Targets are weak, so one that dies before its time is simply dropped at the next flush.
    std::vector<Delayed> delayed;
    // Set by FlushDestroys and used as the base for delays: after a flush at 10.0, a delay of 2 is
    // due at 12.0 and is carried out by the first flush at or after that time.
    double gameTime = 0;
    bool listsDirty = false;

    // ---- components by class. A concrete type's live components, unordered; a queried
    // class's list is the union of the concrete types that pass its test, sorted on demand.
    struct Concrete;
    // The order goes out of date in two ways: stale marks a change in the set of components, while
    // builtAt lagging behind the hierarchy version marks a change in their order.
    struct ClassList {
        ClassTest test = nullptr;
        std::vector<Concrete*> members;
        std::vector<Component*> sorted;
        bool stale = true;
        uint64_t builtAt = 0;  // hierarchy version the order was taken at
    };
    struct Concrete {
        std::vector<Component*> live;
        std::vector<ClassList*> lists;
        size_t testedUpTo = 0;  // classes (in classOrder) already tested against this type
    };
    std::unordered_map<const TypeInfo*, std::unique_ptr<ClassList>> classes;
    // Only ever appended to, so a testedUpTo index held by a concrete type stays valid.
    std::vector<ClassList*> classOrder;
    std::unordered_map<const TypeInfo*, std::unique_ptr<Concrete>> concretes;
    uint64_t numberedAt = 0;    // hierarchy version of the last numbering
    uint64_t orderFloor = 0;    // objects numbered above this were reached by it
    // Never reset. If one numbering hands out 1 to 3, the next sets orderFloor to 3 and hands out
    // 4 onwards, so an object it did not reach still has a number at or below the floor.
    uint64_t nextOrder = 0;

    // One live component answers for its whole concrete type. Progress is kept in testedUpTo, so a
    // pair of type and class is tested once and linked at most once.
    void CatchUp(Concrete& e, const Component* sample) {
        for (; e.testedUpTo < classOrder.size(); ++e.testedUpTo) {
            ClassList* l = classOrder[e.testedUpTo];
            if (l->test(sample)) {
                e.lists.push_back(l);
                l->members.push_back(&e);
            }
        }
    }
    void Track(Component* c) {
        auto& slot = concretes[&c->type()];
        if (!slot) slot = std::make_unique<Concrete>();
        Concrete& e = *slot;
        // Has to come before the stale loop below, so that classes queried since this type was
        // last seen are linked and marked too.
        CatchUp(e, c);
        c->classSlot_ = e.live.size();
        e.live.push_back(c);
        for (ClassList* l : e.lists) l->stale = true;
    }
    // Fills the gap with the last entry: removing slot 0 of [A, B, C] leaves [C, B] with C's
    // classSlot_ set to 0. If the slot does not hold this component, it has already been taken out
    // and nothing happens.
    void Untrack(Component* c) {
        auto it = concretes.find(&c->type());
        if (it == concretes.end()) return;
        Concrete& e = *it->second;
        const size_t i = c->classSlot_;
        if (i >= e.live.size() || e.live[i] != c) return;
        e.live[i] = e.live.back();
        e.live[i]->classSlot_ = i;
        e.live.pop_back();
        for (ClassList* l : e.lists) l->stale = true;
    }

    // A component goes into one list per hook bit of its type, so types without a hook cost
    // nothing in that pass.
    void AddToLists(Component* c) {
        const uint32_t h = c->type().hooks;
        if (h & HookUpdate) update.push_back(c);
        if (h & HookLateUpdate) late.push_back(c);
        if (h & HookFixedUpdate) fixed.push_back(c);
        if (h & HookAnimatorIK) ik.push_back(c);
        if (h & HookApplicationPause) pause.push_back(c);
    }
    // Only the lists the component can be in are searched.
    void NullOut(Component* c) {
        // Entries are set to null, not erased, because a pass may be walking the list by index and
        // erasing would shift components it has yet to reach.
        const uint32_t h = c->type().hooks;
        auto clear = [c](std::vector<Component*>& list) {
            for (Component*& e : list)
                if (e == c) e = nullptr;
        };
        if (h & HookUpdate) clear(update);
        if (h & HookLateUpdate) clear(late);
        if (h & HookFixedUpdate) clear(fixed);
        if (h & HookAnimatorIK) clear(ik);
        if (h & HookApplicationPause) clear(pause);
        if (c->queuedForStart_) clear(startQueue);
        listsDirty = true;
    }
    // Erases the nulls and shifts the remaining entries, keeping creation order. It must not run
    // while a pass is walking one of these lists.
    void Compact() {
        if (!listsDirty) return;
        for (auto* list : {&update, &late, &fixed, &ik, &pause, &startQueue})
            list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
        listsDirty = false;
    }
};

World::World() : impl_(std::make_unique<Impl>()) {
    // The persistent scene is held apart from impl_->scenes, so searches for a new active scene
    // never pick it, and UnloadScene turns it away by its flag.
    persistent_ = std::make_unique<Scene>();
    persistent_->name_ = "DontDestroyOnLoad";
    persistent_->persistent_ = true;
    if (!gCurrent) gCurrent = this;
    SetLogContextNamer(&NameOfContext);
    active_ = CreateScene("Untitled");
}

World::~World() {
    World* previous = gCurrent;
    // Hooks and Transform code reach the world through Current, so the dying world has to be the
    // current one while its objects are destroyed.
    gCurrent = this;
    NoteHierarchyChanged();
    std::vector<Scene*> scenes;
    for (auto& s : impl_->scenes) scenes.push_back(s.get());
    for (Scene* s : scenes) {
        std::vector<GameObject*> roots;
        // Emptying the root list and clearing each root's scene_ makes DetachRoot return at once,
        // which saves a search of the list per root.
        roots.swap(s->roots_);
        for (GameObject* r : roots) {
            r->scene_ = nullptr;
            DestroyImmediate(r);
        }
    }
    std::vector<GameObject*> roots;
    roots.swap(persistent_->roots_);
    for (GameObject* r : roots) {
        r->scene_ = nullptr;
        DestroyImmediate(r);
    }
    impl_->objects.clear();
    impl_->scenes.clear();
    // Puts back whichever world was current before, or none if it was this one.
    gCurrent = previous == this ? nullptr : previous;
}

// The assert vanishes in builds with NDEBUG, so callers must know that a world exists;
// CurrentOrNull is for the places where there may be none.
World& World::Current() {
    assert(gCurrent && "no World is running");
    return *gCurrent;
}
World* World::CurrentOrNull() { return gCurrent; }
void World::SetCurrent(World* world) { gCurrent = world; }

// ---------------------------------------------------------------------------------------------
// Scenes

Scene* World::CreateScene(std::string name, std::string path, int buildIndex) {
    auto s = std::make_unique<Scene>();
    s->name_ = std::move(name);
    s->path_ = std::move(path);
    s->buildIndex_ = buildIndex;
    // Taken before the move below, which leaves s empty.
    Scene* raw = s.get();
    impl_->scenes.push_back(std::move(s));
    return raw;
}

// Null and the persistent scene are ignored, so active_ keeps pointing at an ordinary scene that
// new objects can go to by default.
void World::SetActiveScene(Scene* scene) {
    if (scene && !scene->persistent_) active_ = scene;
}

void World::UnloadScene(Scene* scene) {
    if (!scene || scene->persistent_) return;
    // Taken out first, so each destroy does not search the root list.
    std::vector<GameObject*> roots;
    roots.swap(scene->roots_);
    // Needed because the swap bypasses DetachRoot, which normally reports the change. The next
    // class query renumbers without these roots and so leaves out objects that are being unloaded.
    NoteHierarchyChanged();
    for (GameObject* r : roots) {
        r->scene_ = nullptr;
        DestroyImmediate(r);
    }
    std::erase_if(impl_->scenes, [&](auto& p) { return p.get() == scene; });
    // The scene has already left the list, so the search cannot choose it again. With no loaded
    // scene remaining, an empty one is created so that there is still an active scene.
    if (active_ == scene) {
        active_ = nullptr;
        for (auto& s : impl_->scenes)
            if (s->loaded_) {
                active_ = s.get();
                break;
            }
        if (!active_) active_ = CreateScene("Untitled");
    }
}

std::vector<Scene*> World::LoadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : impl_->scenes)
        if (s->loaded_) out.push_back(s.get());
    out.push_back(persistent_.get());
    return out;
}

void World::VisitLoadedObjects(const std::function<bool(GameObject*)>& fn) const {
    for (Scene* s : LoadedScenes()) {
        // The callback may attach or reorder roots, so the walk uses a copy of the list. A false
        // result from it ends the visit for the remaining scenes as well.
        std::vector<GameObject*> roots = s->roots_;
        for (GameObject* r : roots) {
            bool go = r->VisitHierarchy(true, [&](const GameObject* g) { return fn(const_cast<GameObject*>(g)); });
            if (!go) return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Components by class

void World::NoteHierarchyChanged() { ++gHierarchyVersion; }

// Numbers objects depth first, a parent before its children and siblings in list order, scene by
// scene with the persistent scene last. Inactive objects are numbered too.
void World::NumberObjects() {
    Impl& m = *impl_;
    m.numberedAt = gHierarchyVersion;
    // Must be taken before the first new number is given out, since it separates this numbering
    // from all earlier ones.
    m.orderFloor = m.nextOrder;
    auto number = [&](auto& self, GameObject* go) -> void {
        go->order_ = ++m.nextOrder;
        for (Transform* child : go->transform_->children_) self(self, child->gameObject_);
    };
    for (auto& s : m.scenes)
        for (GameObject* r : s->roots_) number(number, r);
    for (GameObject* r : persistent_->roots_) number(number, r);
}

// Returns a cached list that is rebuilt only after a change, so a caller must not keep the
// reference across another query, which may refill it. The test is stored on the first query for a
// key, and later calls for that key ignore theirs.
const std::vector<Component*>& World::ComponentsOfClass(const TypeInfo& key, ClassTest test) {
    Impl& m = *impl_;
    auto& slot = m.classes[&key];
    if (!slot) {
        slot = std::make_unique<Impl::ClassList>();
        slot->test = test;
        // The class must be in classOrder before CatchUp runs, as that is where CatchUp looks for
        // it. Types with nothing alive have no sample to test and catch up in their next Track.
        m.classOrder.push_back(slot.get());
        for (auto& [type, e] : m.concretes)
            if (!e->live.empty()) m.CatchUp(*e, e->live.front());
    }
    Impl::ClassList& l = *slot;
    if (!l.stale && l.builtAt == gHierarchyVersion) return l.sorted;
    // Numbering is shared by all class lists: several queries after one hierarchy change renumber
    // once and then only sort.
    if (m.numberedAt != gHierarchyVersion) NumberObjects();
    l.sorted.clear();
    for (const Impl::Concrete* e : l.members)
        for (Component* c : e->live)
            if (c->gameObject_->order_ > m.orderFloor) l.sorted.push_back(c);
    // An object's Transform comes first, then its components in the order they were added.
    std::sort(l.sorted.begin(), l.sorted.end(), [](const Component* a, const Component* b) {
        const GameObject* ga = a->gameObject_;
        const GameObject* gb = b->gameObject_;
        if (ga != gb) return ga->order_ < gb->order_;
        const bool ta = a == ga->transform_, tb = b == gb->transform_;
        if (ta != tb) return ta;
        return a->creationIndex_ < b->creationIndex_;
    });
    l.stale = false;
    l.builtAt = gHierarchyVersion;
    return l.sorted;
}

// Leaves scene_ as it was, so the caller can still see where the object came from; an object
// without a scene is in no root list.
void World::DetachRoot(GameObject* go) {
    if (!go->scene_) return;
    auto& v = go->scene_->roots_;
    v.erase(std::remove(v.begin(), v.end(), go), v.end());
    NoteHierarchyChanged();
}

void World::AttachRoot(GameObject* go, Scene* scene, int index) {
    if (!scene) scene = active_;
    // Runs before scene_ is overwritten, because DetachRoot uses it to find the old root list.
    DetachRoot(go);
    NoteHierarchyChanged();
    go->VisitHierarchy(true, [&](const GameObject* g) {
        const_cast<GameObject*>(g)->scene_ = scene;
        return true;
    });
    auto& v = scene->roots_;
    // The index refers to the list after removal: moving A in [A, B, C] to 1 gives [B, A, C], and
    // to 2 appends it. A negative index appends as well.
    if (index < 0 || index >= static_cast<int>(v.size()))
        v.push_back(go);
    else
        v.insert(v.begin() + index, go);
}

void World::MoveToScene(GameObject* root, Scene* scene) {
    if (!root || root->transform_->parent()) {
        Log::Warning("DontDestroyOnLoad only works for root objects", root);
        if (!root) return;
        // A child cannot be moved alone without breaking its parent link, so after the warning its
        // topmost ancestor is moved with the entire tree.
        root = root->transform_->root()->gameObject();
    }
    AttachRoot(root, scene);
}

// ---------------------------------------------------------------------------------------------
// Objects and components

GameObject* World::CreateObject(std::string name, Scene* scene) {
    auto go = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = go.get();
    raw->name_ = std::move(name);
    // Inside a hold the object stays dormant: no Awake or OnEnable runs on it until ReleaseHeld
    // clears the flag.
    raw->lifecycleHeld_ = holdDepth_ > 0;
    raw->worldSlot_ = impl_->objects.size();
    impl_->objects.push_back(std::move(go));
    ++objectCount_;
    // Every object starts with a plain Transform.
    auto t = std::make_unique<Transform>();
    t->gameObject_ = raw;
    // Has to be set before Track, which files the component under its type.
    t->type_ = &detail::ComponentTypeOf<Transform>();
    t->creationIndex_ = nextCreationIndex_++;
    // Marked awake from the start, so Activate never calls Awake on it.
    t->awoken_ = true;
    raw->transform_ = t.get();
    raw->componentList_.push_back(t.get());
    impl_->Track(t.get());
    raw->components_.push_back(std::move(t));
    AttachRoot(raw, scene ? scene : active_);
    raw->activeInHierarchy_ = raw->activeSelf_;
    return raw;
}

Component* World::AddComponent(GameObject* go, const TypeInfo& type) {
    // An object already waiting to be destroyed takes no new components.
    if (!go || go->destroyQueued_) return nullptr;
    if (!type.create) {
        Log::Error("AddComponent: type " + type.name + " cannot be created (abstract or not registered)", go);
        return nullptr;
    }
    std::unique_ptr<Component> c = type.create();
    c->gameObject_ = go;
    c->type_ = &type;
    c->creationIndex_ = nextCreationIndex_++;
    Component* raw = c.get();

    if (auto* newTransform = dynamic_cast<Transform*>(raw)) {
        // A Transform subclass (the interface's rect) takes the place of the plain one.
        Transform* old = go->transform_;
        // Placement, parent and children are taken over, then both sides of each link are
        // redirected. Replacing the pointer inside the parent's list keeps the sibling position.
        newTransform->CopyPlacementFrom(*old);
        newTransform->parent_ = old->parent_;
        newTransform->children_ = old->children_;
        for (Transform* child : newTransform->children_) child->parent_ = newTransform;
        if (old->parent_)
            std::replace(old->parent_->children_.begin(), old->parent_->children_.end(), old, newTransform);
        newTransform->awoken_ = true;
        go->transform_ = newTransform;
        for (size_t i = 0; i < go->components_.size(); ++i)
            if (go->components_[i].get() == old) {
                // The old Transform leaves the lists first, since the move assignment below frees
                // it. Reusing its slot keeps the Transform at the front of the object's
                // components.
                impl_->NullOut(old);
                impl_->Untrack(old);
                go->components_[i] = std::move(c);
                go->componentList_[i] = raw;
                break;
            }
        impl_->AddToLists(raw);
        impl_->Track(raw);
        // The first stamp came from CopyPlacementFrom, before the links were set; this one also
        // reaches the adopted children.
        newTransform->MarkDirty();
        return raw;
    }

    go->components_.push_back(std::move(c));
    go->componentList_.push_back(raw);
    impl_->AddToLists(raw);
    impl_->Track(raw);
    // On an active object Awake and OnEnable run before this call returns. On an inactive or held
    // one they wait for Activate.
    if (!go->lifecycleHeld_ && go->activeInHierarchy_) {
        Ref<Component> alive(raw);
        Ref<GameObject> owner(go);
        raw->awoken_ = true;
        raw->Awake();
        // Awake may have destroyed the component or its owner, so the result can be null even
        // though creation succeeded.
        if (!alive || !owner) return alive.get();
        if (raw->enabled_ && go->activeInHierarchy_ && !raw->destroyQueued_) EnableComponent(raw);
        return alive.get();
    }
    return raw;
}

void World::EnableComponent(Component* c) {
    if (c->enabledCalled_) return;
    // Set before the call so that a nested enable from inside OnEnable does not run the hook
    // twice.
    c->enabledCalled_ = true;
    c->OnEnable();
    if (!c->started_ && !(c->type().hooks & HookStart)) {
        // Nothing to run at Start: it counts as started from its first enable.
        c->started_ = true;
    } else if (!c->started_ && !c->queuedForStart_) {
        c->queuedForStart_ = true;
        impl_->startQueue.push_back(c);
    }
}

void World::DisableComponent(Component* c) {
    if (!c->enabledCalled_) return;
    // Cleared first for the same reason, which keeps OnEnable and OnDisable calls strictly
    // alternating.
    c->enabledCalled_ = false;
    c->OnDisable();
}

void World::SetEnabled(Component* c, bool value) {
    if (c->enabled_ == value) return;
    if (dynamic_cast<Transform*>(c)) return;
    c->enabled_ = value;
    GameObject* go = c->gameObject_;
    // On an inactive or held object only the flag changes; Activate reads it later.
    if (go->lifecycleHeld_ || !go->activeInHierarchy_) return;
    if (value) {
        Ref<Component> alive(c);
        // Possible during Activate, when the Awake of an earlier component enables a later one
        // that has not been reached.
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
            if (!alive) return;
        }
        if (c->enabled_) EnableComponent(c);
    } else {
        DisableComponent(c);
    }
}

// Each component gets Awake and then OnEnable before the next one is touched. Awake runs once in a
// lifetime and also for disabled components; OnEnable needs enabled_.
void World::Activate(GameObject* go) {
    if (go->lifecycleHeld_) return;
    // A hook may add, destroy or deactivate anything, its own object included: hold weak
    // references and check them after every call.
    Ref<GameObject> alive(go);
    std::vector<Ref<Component>> comps(go->componentList_.begin(), go->componentList_.end());
    for (const Ref<Component>& ref : comps) {
        if (!alive || !go->activeInHierarchy_ || go->destroyQueued_) return;
        Component* c = ref.get();
        if (!c || c->destroyQueued_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
            if (!alive || !ref) continue;
        }
        if (c->enabled_ && go->activeInHierarchy_ && !c->destroyQueued_ && c != go->transform_) EnableComponent(c);
    }
}

void World::Deactivate(GameObject* go) {
    Ref<GameObject> alive(go);
    std::vector<Ref<Component>> comps(go->componentList_.begin(), go->componentList_.end());
    for (const Ref<Component>& ref : comps) {
        if (!alive) return;
        Component* c = ref.get();
        if (!c) continue;
        if (c->awoken_ && !go->lifecycleHeld_) DisableComponent(c);
        if (!ref) continue;
        // Reported even for components that were disabled, since their routines can still be live
        // when the object goes inactive.
        if (onComponentDeactivated && c->liveRoutines_ > 0) onComponentDeactivated(c);
    }
}

void World::RefreshActive(GameObject* go, bool parentActive) {
    Ref<GameObject> alive(go);
    // An object is active only if its own flag and all those above it are set: a child with
    // activeSelf_ true under an inactive parent gets false here.
    const bool now = parentActive && go->activeSelf_;
    if (now != go->activeInHierarchy_) {
        go->activeInHierarchy_ = now;
        if (now)
            Activate(go);
        else
            Deactivate(go);
        if (!alive) return;
    }
    // A hook above may have moved or destroyed children; walk a copy.
    std::vector<Ref<Transform>> children(go->transform_->children_.begin(), go->transform_->children_.end());
    for (const Ref<Transform>& ref : children) {
        if (!alive) return;
        Transform* child = ref.get();
        // A child that a hook moved elsewhere has been refreshed by its own OnParentChanged, so it
        // is skipped here.
        if (!child || child->parent_ != go->transform_) continue;
        // Reads the flag again instead of using now, because a hook may have switched this object
        // since.
        RefreshActive(child->gameObject_, go->activeInHierarchy_);
    }
}

void World::SetActive(GameObject* go, bool value) {
    if (go->activeSelf_ == value) return;
    go->activeSelf_ = value;
    const Transform* parent = go->transform_->parent_;
    RefreshActive(go, parent ? parent->gameObject_->activeInHierarchy_ : true);
}

void World::OnParentChanged(GameObject* go, bool /*wasActiveInHierarchy*/) {
    const Transform* parent = go->transform_->parent_;
    // Hooks run only where the effective state changes, so a move between two active parents
    // triggers none. A root counts as having an active parent.
    RefreshActive(go, parent ? parent->gameObject_->activeInHierarchy_ : true);
}

void World::ReleaseHeld(GameObject* root) {
    // While an outer hold is open the objects stay dormant, and a later call has to release them.
    if (!root || holdDepth_ > 0) return;
    std::vector<GameObject*> held;
    root->VisitHierarchy(true, [&](const GameObject* g) {
        auto* m = const_cast<GameObject*>(g);
        if (m->lifecycleHeld_) {
            m->lifecycleHeld_ = false;
            held.push_back(m);
        }
        return true;
    });
    // All flags are cleared before the first hook runs, so an Awake that touches another object of
    // the tree finds it released already.
    for (GameObject* g : held)
        if (g->activeInHierarchy_ && !g->destroyQueued_) Activate(g);
}

void World::DiscardHeld(GameObject* root) {
    if (!root) return;
    root->VisitHierarchy(true, [&](const GameObject* g) {
        const_cast<GameObject*>(g)->lifecycleHeld_ = true;  // no OnDisable/OnDestroy for never-woken objects
        return true;
    });
    DestroyImmediate(root);
}

void World::Destroy(Object* object, float delay) {
    if (!object || object->IsDestroyed()) return;
    if (delay > 0.0f) {
        // A delayed request does not set destroyQueued_, so the object behaves normally until its
        // time comes.
        impl_->delayed.push_back({Ref<Object>(object), impl_->gameTime + delay});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->destroyQueued_) return;
        // Repeated requests stop here. Until the flush the object still exists, but it accepts no
        // components and is not activated.
        go->destroyQueued_ = true;
        impl_->destroyObjects.push_back(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying a Transform is not allowed; destroy its GameObject instead", c);
            return;
        }
        if (c->destroyQueued_) return;
        c->destroyQueued_ = true;
        impl_->destroyComponents.push_back(c);
    }
}

void World::DestroyImmediate(Object* object) {
    if (!object || object->IsDestroyed()) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyNow(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying a Transform is not allowed; destroy its GameObject instead", c);
            return;
        }
        DestroyComponentNow(c);
    }
}

void World::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject_;
    const bool held = go->lifecycleHeld_;
    // A component that never woke gets neither OnDisable nor OnDestroy.
    if (!held && c->awoken_) {
        DisableComponent(c);
        c->OnDestroy();
    }
    if (onComponentDestroyed && (c->liveRoutines_ > 0 || c->liveInvokes_ > 0)) onComponentDestroyed(c);
    impl_->NullOut(c);
    impl_->Untrack(c);
    for (size_t i = 0; i < go->components_.size(); ++i)
        if (go->components_[i].get() == c) {
            // Ownership is moved out first, so the destructor runs after both parallel lists have
            // dropped the component.
            std::unique_ptr<Component> owned = std::move(go->components_[i]);
            go->components_.erase(go->components_.begin() + static_cast<long>(i));
            go->componentList_.erase(go->componentList_.begin() + static_cast<long>(i));
            owned.reset();
            break;
        }
}

void World::DestroyNow(GameObject* root) {
    // Collect the hierarchy, then run OnDisable and OnDestroy parent first before freeing.
    std::vector<GameObject*> all;
    root->VisitHierarchy(true, [&](const GameObject* g) {
        all.push_back(const_cast<GameObject*>(g));
        return true;
    });
    // The whole tree is flagged before any hook runs, so hooks cannot add components to it or
    // queue its objects again.
    for (GameObject* g : all) g->destroyQueued_ = true;
    for (GameObject* g : all) {
        if (g->lifecycleHeld_) continue;
        // Works on a copy because a hook may change the list. This loop finishes OnDisable for the
        // entire tree before the first OnDestroy below.
        std::vector<Component*> comps = g->componentList_;
        for (Component* c : comps)
            if (c->awoken_ && g->activeInHierarchy_) DisableComponent(c);
    }
    for (GameObject* g : all) {
        std::vector<Component*> comps = g->componentList_;
        for (Component* c : comps) {
            if (!g->lifecycleHeld_ && c->awoken_ && dynamic_cast<Transform*>(c) == nullptr) c->OnDestroy();
            if (onComponentDestroyed && (c->liveRoutines_ > 0 || c->liveInvokes_ > 0)) onComponentDestroyed(c);
            impl_->NullOut(c);
            impl_->Untrack(c);
        }
    }
    // Unlink from the hierarchy.
    Transform* t = root->transform_;
    if (t->parent_) {
        auto& v = t->parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), t), v.end());
        t->parent_ = nullptr;
        NoteHierarchyChanged();
    } else {
        DetachRoot(root);
    }
    // Free children before parents so no dangling parent links are walked.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        GameObject* g = *it;
        // The queues hold raw pointers, so entries for this object and its components must go
        // before the memory does.
        std::erase(impl_->destroyObjects, g);
        for (Component* c : g->componentList_) std::erase(impl_->destroyComponents, c);
        const size_t slot = g->worldSlot_;
        auto& objs = impl_->objects;
        std::unique_ptr<GameObject> owned = std::move(objs[slot]);
        // Moves the last object into the gap: freeing slot 0 of [X, Y, Z] leaves [Z, Y], and Z's
        // worldSlot_ has to follow.
        if (slot != objs.size() - 1) {
            objs[slot] = std::move(objs.back());
            objs[slot]->worldSlot_ = slot;
        }
        objs.pop_back();
        --objectCount_;
        // Components die before the object so their handles are invalid first.
        owned->componentList_.clear();
        while (!owned->components_.empty()) owned->components_.pop_back();
        owned.reset();
    }
}

// Must be called outside the frame passes, because the final Compact shortens lists whose length
// RunList has already read.
void World::FlushDestroys(double gameTime) {
    impl_->gameTime = gameTime;
    if (!impl_->delayed.empty()) {
        std::vector<Impl::Delayed> due;
        std::erase_if(impl_->delayed, [&](Impl::Delayed& d) {
            if (!d.target) return true;
            if (d.due <= gameTime) {
                due.push_back(d);
                return true;
            }
            return false;
        });
        for (auto& d : due)
            if (Object* o = d.target.get()) Destroy(o, 0.0f);
    }
    // Destroys requested by hooks below are taken in the same flush.
    while (!impl_->destroyComponents.empty() || !impl_->destroyObjects.empty()) {
        std::vector<Component*> comps;
        // Swapped out so that requests made by hooks land in a fresh list for the next round.
        comps.swap(impl_->destroyComponents);
        for (Component* c : comps)
            if (!c->IsDestroyed()) DestroyComponentNow(c);
        std::vector<Ref<GameObject>> objs;
        // Weak references, because destroying a parent also frees children that may be queued here
        // themselves.
        for (GameObject* g : impl_->destroyObjects) objs.emplace_back(g);
        impl_->destroyObjects.clear();
        for (auto& r : objs)
            if (GameObject* g = r.get()) DestroyNow(g);
    }
    impl_->Compact();
}

GameObject* World::Instantiate(const GameObject* original, Transform* parent) {
    if (!original || original->IsDestroyed()) {
        Log::Error("Instantiate: the object to copy is none");
        return nullptr;
    }
    // Holds back hooks while the copy is half built; CreateObject marks each new object as held
    // for as long as this lasts.
    PushHold();
    RemapContext remap;
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;
    // Build the copy's objects and components first, so every reference can be remapped.
    std::function<GameObject*(const GameObject*, Transform*)> build = [&](const GameObject* src, Transform* into) {
        GameObject* dst = CreateObject(src == original ? src->name_ + "(Clone)" : src->name_,
                                       into ? into->gameObject_->scene_ : active_);
        dst->tag_ = src->tag_;
        dst->layer_ = src->layer_;
        dst->activeSelf_ = src->activeSelf_;
        if (into) dst->transform_->SetParent(into, false);
        remap.map[src] = dst;
        for (Component* c : src->componentList_) {
            Component* copy = nullptr;
            // CreateObject has already made a plain Transform. A subclass is added through
            // AddComponent, which swaps it in.
            if (c == src->transform_) {
                if (&c->type() != &detail::ComponentTypeOf<Transform>())
                    copy = AddComponent(dst, c->type());
                else
                    copy = dst->transform_;
            } else {
                copy = AddComponent(dst, c->type());
            }
            if (copy) {
                remap.map[c] = copy;
                copy->enabled_ = c->enabled_;
            }
        }
        dst->transform_->CopyPlacementFrom(*src->transform_);
        pairs.emplace_back(src, dst);
        for (Transform* child : src->transform_->children_) build(child->gameObject_, dst->transform_);
        return dst;
    };
    GameObject* copy = build(original, nullptr);
    // Attached only after the build, so copying an object under itself or one of its descendants
    // does not walk into the copy.
    if (parent) copy->transform_->SetParent(parent, false);
    copy->transform_->CopyPlacementFrom(*original->transform_);
    // A second pass, because a field may refer to an object built later; by now the map holds the
    // entire tree. Components that could not be created have no entry and are skipped.
    for (auto& [src, dst] : pairs) {
        for (Component* c : src->componentList_) {
            auto it = remap.map.find(c);
            if (it == remap.map.end()) continue;
            auto* copyComp = static_cast<Component*>(it->second);
            for (const FieldInfo* f : c->type().Fields()) f->copy(c, copyComp, remap);
        }
    }
    // Active flags are worked out once the whole hierarchy is in place.
    const Transform* p = copy->transform_->parent_;
    copy->activeInHierarchy_ = !copy->activeSelf_;  // force a refresh below
    // The copy is still held, so this settles the flags without running lifecycle hooks.
    RefreshActive(copy, p ? p->gameObject_->activeInHierarchy_ : true);
    PopHold();
    // Must follow PopHold, since ReleaseHeld does nothing at a hold depth above zero. Inside an
    // outer hold the copy therefore stays dormant.
    ReleaseHeld(copy);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Passes

void World::RunStarts() {
    // Start may enable more components; those start in this pass too.
    for (size_t i = 0; i < impl_->startQueue.size(); ++i) {
        Component* c = impl_->startQueue[i];
        if (!c) continue;
        if (c->started_) {
            impl_->startQueue[i] = nullptr;
            continue;
        }
        if (!c->isActiveAndEnabled() || c->gameObject_->lifecycleHeld_) continue;  // waits for its next enable
        impl_->startQueue[i] = nullptr;
        c->queuedForStart_ = false;
        // Set before Start runs, so that a disable and enable inside the hook does not queue the
        // component again.
        c->started_ = true;
        c->Start();
    }
    // What is left is either active but held, and stays queued, or inactive, and loses its flag so
    // that EnableComponent can queue it again.
    std::vector<Component*> waiting;
    for (Component* c : impl_->startQueue)
        if (c && !c->started_) {
            // Not active now: it goes back in the queue when it is enabled again.
            if (c->isActiveAndEnabled())
                waiting.push_back(c);
            else
                c->queuedForStart_ = false;
        }
    impl_->startQueue.swap(waiting);
}

namespace {
template <class Fn>
void RunList(std::vector<Component*>& list, Fn&& fn) {
    // The count is fixed on entry: if an Update adds a fourth entry to a list of three, it waits
    // for the next pass. Indexing is needed because such growth can move the vector's storage.
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started() || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
        fn(c);
    }
}
}  // namespace

void World::RunFixedUpdate() { RunList(impl_->fixed, [](Component* c) { c->FixedUpdate(); }); }
// A component joins these passes only once started() is true, so one with a Start hook needs
// RunStarts first.
void World::RunUpdate() { RunList(impl_->update, [](Component* c) { c->Update(); }); }
void World::RunLateUpdate() { RunList(impl_->late, [](Component* c) { c->LateUpdate(); }); }
void World::RunAnimatorIK(int layer) { RunList(impl_->ik, [layer](Component* c) { c->OnAnimatorIK(layer); }); }
void World::RunApplicationPause(bool paused) {
    // Sent to every awake component of an active object, started or not.
    auto& list = impl_->pause;
    // Has its own loop because RunList would skip components that have not started; the entry
    // count is fixed in the same way.
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->awoken_ || !c->isActiveAndEnabled()) continue;
        c->OnApplicationPause(paused);
    }
}

}  // namespace nw
