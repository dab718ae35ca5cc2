/*
 * Delivers a text to authored bindings by writing it into their argument just before the base
 * event runs, then passes it to code listeners. Load works out which bindings take the text and
 * keeps one flag per binding; Invoke, Save and Copy depend on those flags staying in list order.
 */
#include "src/player/MessageEventList.h"

namespace nw {

void MessageEventList::Invoke(const std::string& message) {
    std::vector<EventBinding>& list = bindings();
    for (size_t i = 0; i < list.size() && i < passMessage_.size(); ++i)
        if (passMessage_[i]) list[i].arg = message;
    EventList::Invoke();
    messages_.Invoke(message);
}

Json Codec<MessageEventList>::Save(const MessageEventList& e, const SaveContext& ctx) {
    Json a = Codec<EventList>::Save(e, ctx);
    // The text a binding last received is not part of what was authored.
    for (size_t i = 0; i < a.size() && i < e.passMessage().size(); ++i)
        if (e.passMessage()[i]) a[i].erase("arg");
    return a;
}

void Codec<MessageEventList>::Load(MessageEventList& e, const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_array()) detail::Expected(ctx, path, "a list of bindings", j);
    Json authored = j;
    std::vector<bool> pass(authored.size(), false);
    for (size_t i = 0; i < authored.size(); ++i) {
        Json& b = authored[i];
        // Entries that are malformed or already have an argument pass through unchanged and are
        // left to the base loader.
        if (!b.is_object() || b.contains("arg") || !b.contains("component") || !b.contains("method")) continue;
        if (!b["component"].is_string() || !b["method"].is_string()) continue;
        const TypeInfo* type = TypeRegistry::Get().Find(b["component"].get<std::string>());
        const MethodInfo* m = type ? type->FindMethod(b["method"].get<std::string>()) : nullptr;
        if (m && m->arity == 1 && m->argKind == FieldKind::String) {
            // A placeholder that gives the base loader the argument this method takes; Invoke
            // overwrites it.
            b["arg"] = "";
            pass[i] = true;
        }
    }
    // Everything else (targets, types, methods, fixed arguments) is checked as for any list.
    Codec<EventList>::Load(e, authored, ctx, path);
    // Stored after the base load, so a load that throws leaves the old flags in place.
    e.passMessage() = std::move(pass);
}

void Codec<MessageEventList>::Copy(const MessageEventList& s, MessageEventList& d, const RemapContext& ctx) {
    Codec<EventList>::Copy(s, d, ctx);
    d.passMessage() = s.passMessage();
}

}  // namespace nw
