/*
 * Raises the events authored in scene files and moves their bindings between JSON and memory. Load
 * and AddBinding look names up in the TypeRegistry and keep the type and method pointers, so
 * Invoke only has to find the live component on the target. Save writes names and references but
 * not those pointers, which Load finds again. Copy carries them over and only remaps the object
 * references.
 */
#include "engine/events/EventList.h"

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"

namespace nw {

void EventList::Invoke() {
    // Counted before any handler runs, so a handler reading raiseCount() during the first raise
    // sees 1, and a raise with no bindings counts too.
    ++raiseCount_;
    // Copy: a handler may change the list (or destroy its owner).
    std::vector<EventBinding> bindings = bindings_;
    for (const EventBinding& b : bindings) {
        GameObject* go = b.target.get();
        if (!go || !b.resolved || !b.type) continue;  // the target died since the scene loaded
        // Looked up by type on each raise, not kept in the binding, so a component removed after
        // loading is noticed here.
        Component* c = go->GetComponent(*b.type);
        if (!c) {
            Log::Warning("Event binding " + b.component + "." + b.method + ": " + go->name() + " no longer has a " + b.component, go);
            continue;
        }
        b.resolved->invoke(c, b.arg, b.objectArg.get());
    }
    runtime_.Invoke();
}

// An unknown type or method is logged, not fatal: the binding still joins the list and Invoke
// skips it. The argument's kind is not checked here, so the caller must pass what the method
// takes.
void EventList::AddBinding(GameObject* target, const std::string& component, const std::string& method, Json arg) {
    EventBinding b;
    b.target = Ref<GameObject>(target);
    b.component = component;
    b.method = method;
    b.arg = std::move(arg);
    b.type = TypeRegistry::Get().Find(component);
    b.resolved = b.type ? b.type->FindMethod(method) : nullptr;
    if (!b.resolved) Log::Error("Event binding: no bindable method " + component + "." + method);
    bindings_.push_back(std::move(b));
}

Json Codec<EventList>::Save(const EventList& e, const SaveContext& ctx) {
    Json a = Json::array();
    for (const EventBinding& b : e.bindings()) {
        Json j;
        j["target"] = b.target ? detail::SaveObjectRef(b.target.get(), SaveContext{true}) : Json(nullptr);
        j["component"] = b.component;
        j["method"] = b.method;
        // Both argument forms share the "arg" key, and Load tells them apart by the method's
        // argKind. With neither set the key is left out, because Load rejects it for a method
        // without arguments.
        if (b.objectArg) j["arg"] = detail::SaveObjectRef(b.objectArg.get(), ctx);
        else if (!b.arg.is_null()) j["arg"] = b.arg;
        a.push_back(j);
    }
    return a;
}

// The checks build on each other and rely on ctx.Fail not returning: go and eb.type are
// dereferenced right after the tests that reject null.
void Codec<EventList>::Load(EventList& e, const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_array()) detail::Expected(ctx, path, "a list of bindings", j);
    std::vector<EventBinding> out;
    for (size_t i = 0; i < j.size(); ++i) {
        // Error paths name the exact entry: a bad method in the third binding is reported at path
        // + "[2].method".
        const std::string p = path + "[" + std::to_string(i) + "]";
        const Json& b = j[i];
        if (!b.is_object()) detail::Expected(ctx, p, "a binding {target, component, method}", b);
        for (auto it = b.begin(); it != b.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg")
                ctx.Fail(p + "." + it.key(), "unknown key in a binding (target, component, method, arg)");
        if (!b.contains("target") || !b["target"].is_string()) ctx.Fail(p + ".target", "expected the id of the target object");
        if (!b.contains("component") || !b["component"].is_string()) ctx.Fail(p + ".component", "expected a component type name");
        if (!b.contains("method") || !b["method"].is_string()) ctx.Fail(p + ".method", "expected a method name");
        EventBinding eb;
        const std::string target = b["target"].get<std::string>();
        GameObject* go = ctx.FindId(target);
        if (!go) ctx.Fail(p + ".target", "no object with id \"" + target + "\"");
        eb.target = Ref<GameObject>(go);
        eb.component = b["component"].get<std::string>();
        eb.type = TypeRegistry::Get().Find(eb.component);
        if (!eb.type || !eb.type->isComponent) ctx.Fail(p + ".component", "unknown component type \"" + eb.component + "\"");
        if (!go->GetComponent(*eb.type))
            ctx.Fail(p + ".component", "object \"" + target + "\" has no " + eb.component + " component");
        eb.method = b["method"].get<std::string>();
        eb.resolved = eb.type->FindMethod(eb.method);
        if (!eb.resolved) ctx.Fail(p + ".method", eb.component + " has no bindable method \"" + eb.method + "\"");
        const bool hasArg = b.contains("arg");
        // The key's presence is what counts, so even "arg": null is refused here.
        if (eb.resolved->arity == 0 && hasArg) ctx.Fail(p + ".arg", eb.component + "." + eb.method + " takes no argument");
        if (eb.resolved->arity == 1) {
            if (!hasArg) ctx.Fail(p, eb.component + "." + eb.method + " needs an argument");
            if (eb.resolved->argKind == FieldKind::ObjectRef) {
                eb.objectArg = Ref<GameObject>(detail::LoadObjectRef(b["arg"], ctx, p + ".arg"));
            } else {
                // Check the argument now, so a wrong kind is a load error.
                const Json& a = b["arg"];
                bool ok = true;
                // Int refuses 3.5, while Float accepts both 3 and 3.5. An enum may be a name or a
                // number. Kinds not listed pass unchecked.
                switch (eb.resolved->argKind) {
                    case FieldKind::Int: ok = a.is_number_integer(); break;
                    case FieldKind::Float: ok = a.is_number(); break;
                    case FieldKind::Bool: ok = a.is_boolean(); break;
                    case FieldKind::String: ok = a.is_string(); break;
                    case FieldKind::Enum: ok = a.is_string() || a.is_number_integer(); break;
                    default: break;
                }
                if (!ok) detail::Expected(ctx, p + ".arg", FieldKindName(eb.resolved->argKind), a);
                eb.arg = a;
            }
        }
        out.push_back(std::move(eb));
    }
    // Replaced only once every binding has passed, so a failed load leaves the old list as it was.
    e.bindings() = std::move(out);
}

void Codec<EventList>::Copy(const EventList& s, EventList& d, const RemapContext& ctx) {
    // type and resolved describe a class, not an object, so the copied pointers hold for the new
    // bindings. Runtime listeners and the raise count of d stay untouched.
    std::vector<EventBinding> out = s.bindings();
    for (EventBinding& b : out) {
        b.target = Ref<GameObject>(static_cast<GameObject*>(ctx.Remap(b.target.get())));
        b.objectArg = Ref<GameObject>(static_cast<GameObject*>(ctx.Remap(b.objectArg.get())));
    }
    d.bindings() = std::move(out);
}

}  // namespace nw
