#pragma once
// A behaviour attached to one GameObject. Every hook is optional: the frame loop only calls a
// per-frame hook (Update, LateUpdate, FixedUpdate, OnAnimatorIK, OnApplicationPause) on types
// that define it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Object.h"

namespace nw {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct PointerEventData;
struct TypeInfo;
class Routine;
class RoutineHandle;

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    std::string GetName() const override;
    const TypeInfo& type() const { return *type_; }

    // The behaviour's own switch; hooks run while it and its object are on.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    bool CompareTag(std::string_view tag) const;

    // ---- lifecycle and per-frame hooks
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnAnimatorIK(int /*layer*/) {}

    // ---- physics callbacks, delivered after each fixed step to the collider's object
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}

    // ---- interface pointer events, delivered to the element hit
    virtual void OnPointerDown(const PointerEventData& /*e*/) {}
    virtual void OnPointerUp(const PointerEventData& /*e*/) {}
    virtual void OnPointerClick(const PointerEventData& /*e*/) {}
    virtual void OnPointerEnter(const PointerEventData& /*e*/) {}
    virtual void OnPointerExit(const PointerEventData& /*e*/) {}
    virtual void OnBeginDrag(const PointerEventData& /*e*/) {}
    virtual void OnDrag(const PointerEventData& /*e*/) {}
    virtual void OnEndDrag(const PointerEventData& /*e*/) {}

    // ---- timed routines (C++20 coroutines owned by this component)
    // The first step runs inside this call. A routine stops when stopped, when this
    // component's object goes inactive, or when the component dies.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    // ---- delayed calls by name; they keep running while the object is inactive and die with
    // the component. Game-time calls wait while the time scale is 0; real-time ones do not.
    void Invoke(std::string name, float delay, std::function<void()> fn);
    void InvokeRealtime(std::string name, float delay, std::function<void()> fn);
    void InvokeRepeating(std::string name, float delay, float rate, std::function<void()> fn);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

private:
    friend class GameObject;
    friend class World;
    friend class RoutineScheduler;
    friend class InvokeScheduler;
    int liveRoutines_ = 0;
    int liveInvokes_ = 0;
    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint64_t creationIndex_ = 0;
    size_t classSlot_ = 0;  // place in the World's list of its concrete type
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyQueued_ = false;
    bool queuedForStart_ = false;
};

}  // namespace nw
