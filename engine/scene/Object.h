#pragma once
// Base of everything that lives in a scene, and the weak reference every cross-object link goes
// through. A reference to a destroyed object reads as none; nothing keeps a raw pointer to
// another object across frames.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace nw {

class Object;

// Shared by an object and every reference to it; cleared when the object dies.
struct ObjectHandle {
    Object* object = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint64_t GetInstanceID() const { return instanceId_; }
    virtual std::string GetName() const { return {}; }
    // True from the moment Destroy took effect (or DestroyImmediate ran).
    bool IsDestroyed() const { return handle_->object == nullptr; }
    const std::shared_ptr<ObjectHandle>& Handle() const { return handle_; }

protected:
    // Called by the owner when the object dies: every Ref to it reads as none from now on.
    void InvalidateHandle() { handle_->object = nullptr; }

private:
    std::shared_ptr<ObjectHandle> handle_;
    uint64_t instanceId_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) handle_ = static_cast<const Object*>(target)->Handle();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (!handle_ || !handle_->object) return nullptr;
        if constexpr (std::is_same_v<T, Object>)
            return handle_->object;
        else
            return static_cast<T*>(handle_->object);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() { handle_.reset(); }
    // A reference that was set once and whose target has died (as opposed to never set).
    bool WasSet() const { return handle_ != nullptr; }

private:
    std::shared_ptr<ObjectHandle> handle_;
};

// Downcast a reference to a more derived type; none when the target is not one.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace nw
