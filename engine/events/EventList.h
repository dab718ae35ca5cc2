#pragma once
// An authored event list: bindings {target object, component type, method, optional argument}
// written in the scene file and resolved when the scene loads. An unknown target, type or
// method is a load error naming the file and JSON path, never a silent no-op at run time.
// Code can add runtime listeners too; they run after the authored bindings.
#include <functional>
#include <string>
#include <vector>

#include "engine/events/Event.h"
#include "engine/reflect/Reflect.h"

namespace nw {

struct EventBinding {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    Json arg;                // null when the method takes none
    Ref<GameObject> objectArg;  // for methods taking an object
    const MethodInfo* resolved = nullptr;
    const TypeInfo* type = nullptr;
};

class EventList {
public:
    void Invoke();
    uint64_t AddListener(std::function<void()> fn) { return runtime_.AddListener(std::move(fn)); }
    void RemoveListener(uint64_t id) { runtime_.RemoveListener(id); }
    void RemoveAllListeners() { runtime_.RemoveAllListeners(); }
    // Authored bindings; code may add them too.
    std::vector<EventBinding>& bindings() { return bindings_; }
    const std::vector<EventBinding>& bindings() const { return bindings_; }
    void AddBinding(GameObject* target, const std::string& component, const std::string& method, Json arg = nullptr);
    // How often Invoke ran; the scenario runner counts raises through it.
    uint64_t raiseCount() const { return raiseCount_; }

private:
    std::vector<EventBinding> bindings_;
    Event<> runtime_;
    uint64_t raiseCount_ = 0;
};

template <>
struct Codec<EventList> {
    static FieldKind Kind() { return FieldKind::EventList; }
    static std::string TypeName() { return "EventList"; }
    static Json Save(const EventList& e, const SaveContext& ctx);
    static void Load(EventList& e, const Json& j, LoadContext& ctx, const std::string& path);
    static void Copy(const EventList& s, EventList& d, const RemapContext& ctx);
};

}  // namespace nw
