/*
 * Maps pointer event kinds to names and to hook bits, and keeps one table for the process from
 * component type to the mask of hooks it handles. Registration fills the table, and lookup walks
 * from a type up its base chain to the first registered entry. Registering a type again replaces
 * its mask instead of adding to it.
 */
#include "engine/ui/PointerEvents.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace nw {

namespace {
struct Names {
    PointerEventKind kind;
    const char* name;
};
constexpr Names kNames[] = {
    {PointerEventKind::Down, "down"},           {PointerEventKind::Up, "up"},     {PointerEventKind::Click, "click"},
    {PointerEventKind::Enter, "enter"},         {PointerEventKind::Exit, "exit"}, {PointerEventKind::Move, "move"},
    {PointerEventKind::BeginDrag, "beginDrag"}, {PointerEventKind::Drag, "drag"}, {PointerEventKind::EndDrag, "endDrag"},
};

// A function-local static is built on first use, so static initialisers in other source files can
// register types whatever order they run in.
std::unordered_map<const TypeInfo*, uint32_t>& Masks() {
    static std::unordered_map<const TypeInfo*, uint32_t> masks;
    return masks;
}
}  // namespace

const char* PointerEventKindName(PointerEventKind kind) {
    for (const Names& n : kNames)
        if (n.kind == kind) return n.name;
    return "?";
}

// The out value is written only on a match, so the caller's default survives a null or unknown
// name.
bool PointerEventKindFromName(const char* name, PointerEventKind& out) {
    if (!name) return false;
    for (const Names& n : kNames)
        if (std::strcmp(n.name, name) == 0) {
            out = n.kind;
            return true;
        }
    return false;
}

uint32_t PointerHookBit(PointerEventKind kind) {
    switch (kind) {
        case PointerEventKind::Down: return PointerHookDown;
        case PointerEventKind::Up: return PointerHookUp;
        case PointerEventKind::Click: return PointerHookClick;
        case PointerEventKind::Enter: return PointerHookEnter;
        case PointerEventKind::Exit: return PointerHookExit;
        case PointerEventKind::Move: return PointerHookMove;
        case PointerEventKind::BeginDrag: return PointerHookBeginDrag;
        case PointerEventKind::Drag: return PointerHookDrag;
        case PointerEventKind::EndDrag: return PointerHookEndDrag;
    }
    return 0;
}

void RegisterPointerHooks(const TypeInfo& type, uint32_t mask) { Masks()[&type] = mask; }

PointerHooks FindPointerHooks(const TypeInfo& type) {
    PointerHooks h;
    for (const TypeInfo* t = &type; t; t = t->base) {
        auto it = Masks().find(t);
        // A registered mask of 0 is a match too and ends the walk.
        if (it != Masks().end()) {
            h.declared = it->second;
            h.undeclaredRest = t != &type;
            return h;
        }
    }
    // With no registered type in the whole chain, declared stays 0.
    h.undeclaredRest = true;
    return h;
}

}  // namespace nw
