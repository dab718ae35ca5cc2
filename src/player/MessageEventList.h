#pragma once
// An authored event that hands its listeners a text chosen when it is raised (an animation
// event's message). Bindings are written as for any event list; a binding to a method taking
// one string, written without "arg", receives the raised text; with "arg" it gets that fixed
// text, and methods without an argument are simply called. Code listeners get the text too.
#include <functional>
#include <string>
#include <vector>

#include "engine/events/Event.h"
#include "engine/events/EventList.h"

namespace nw {

class MessageEventList : public EventList {
public:
    void Invoke(const std::string& message);
    uint64_t AddMessageListener(std::function<void(const std::string&)> fn) { return messages_.AddListener(std::move(fn)); }
    void RemoveMessageListener(uint64_t id) { messages_.RemoveListener(id); }

    // Per binding: true when it takes the raised text (same order as bindings()).
    std::vector<bool>& passMessage() { return passMessage_; }
    const std::vector<bool>& passMessage() const { return passMessage_; }

private:
    std::vector<bool> passMessage_;
    Event<const std::string&> messages_;
};

template <>
struct Codec<MessageEventList> {
    static FieldKind Kind() { return FieldKind::EventList; }
    static std::string TypeName() { return "MessageEventList"; }
    static Json Save(const MessageEventList& e, const SaveContext& ctx);
    static void Load(MessageEventList& e, const Json& j, LoadContext& ctx, const std::string& path);
    static void Copy(const MessageEventList& s, MessageEventList& d, const RemapContext& ctx);
};

}  // namespace nw
