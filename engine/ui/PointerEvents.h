#pragma once
// Pointer events of the interface: what a handler is told, which events exist, and how the
// event system knows which component types handle which event (so an event bubbles past a
// label to the button under it).
#include <cstdint>
#include <type_traits>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class GameObject;
struct TypeInfo;

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

enum class PointerEventKind { Down, Up, Click, Enter, Exit, Move, BeginDrag, Drag, EndDrag };
const char* PointerEventKindName(PointerEventKind kind);
// "down", "up", "click", "enter", "exit", "move", "beginDrag", "drag", "endDrag"; false when unknown.
bool PointerEventKindFromName(const char* name, PointerEventKind& out);

struct PointerEventData {
    int pointerId = -1;             // -1 the mouse (or a scripted pointer), 0.. touches
    Vector2 position;               // screen pixels, origin bottom-left, y up
    Vector2 delta;                  // since the previous event of this pointer
    Vector2 pressPosition;          // where the current press went down
    PointerButton button = PointerButton::Left;
    bool dragging = false;
    bool eligibleForClick = false;
    // A handler may clear this in OnPointerDown so its drag starts at the first pixel.
    mutable bool useDragThreshold = true;
    Ref<GameObject> pointerEnter;     // what the pointer is over now
    Ref<GameObject> pointerPress;     // the object that took the press
    Ref<GameObject> rawPointerPress;  // what was hit at the press, before bubbling
    Ref<GameObject> pointerDrag;      // the object that takes the drag
    Ref<GameObject> pointerCurrentRaycast;  // the front-most graphic under the pointer
};

// Components that want the pointer's motion over them (not only drags) also derive from this.
class PointerMoveHandler {
public:
    virtual ~PointerMoveHandler() = default;
    virtual void OnPointerMove(const PointerEventData& e) = 0;
};

// Marker for components whose drag starts at the first pixel moved (sticks, look pads,
// sliders): no drag threshold for them.
class ImmediateDragHandler {
public:
    virtual ~ImmediateDragHandler() = default;
};

// ---- which events a component type handles
enum PointerHookBits : uint32_t {
    PointerHookDown = 1u << 0,
    PointerHookUp = 1u << 1,
    PointerHookClick = 1u << 2,
    PointerHookEnter = 1u << 3,
    PointerHookExit = 1u << 4,
    PointerHookMove = 1u << 5,
    PointerHookBeginDrag = 1u << 6,
    PointerHookDrag = 1u << 7,
    PointerHookEndDrag = 1u << 8,
    PointerHookAnyDrag = PointerHookBeginDrag | PointerHookDrag | PointerHookEndDrag,
};
uint32_t PointerHookBit(PointerEventKind kind);

// Worked out from the class itself: a hook counts when the class (or a base below Component)
// overrides it.
template <class T>
uint32_t PointerHookMaskOf() {
    using H = void (Component::*)(const PointerEventData&);
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnPointerDown), H>) m |= PointerHookDown;
    if constexpr (!std::is_same_v<decltype(&T::OnPointerUp), H>) m |= PointerHookUp;
    if constexpr (!std::is_same_v<decltype(&T::OnPointerClick), H>) m |= PointerHookClick;
    if constexpr (!std::is_same_v<decltype(&T::OnPointerEnter), H>) m |= PointerHookEnter;
    if constexpr (!std::is_same_v<decltype(&T::OnPointerExit), H>) m |= PointerHookExit;
    if constexpr (!std::is_same_v<decltype(&T::OnBeginDrag), H>) m |= PointerHookBeginDrag;
    if constexpr (!std::is_same_v<decltype(&T::OnDrag), H>) m |= PointerHookDrag;
    if constexpr (!std::is_same_v<decltype(&T::OnEndDrag), H>) m |= PointerHookEndDrag;
    if constexpr (std::is_base_of_v<PointerMoveHandler, T>) m |= PointerHookMove;
    return m;
}

// Tells the event system exactly which events a type handles. Types never declared still get
// every event that reaches their object, but do not stop it from bubbling further up.
void RegisterPointerHooks(const TypeInfo& type, uint32_t mask);
struct PointerHooks {
    uint32_t declared = 0;        // hooks known to be handled: these stop the bubbling
    bool undeclaredRest = false;  // the type (or the part below its declared base) was never declared
};
// A type that was not declared itself answers with its nearest declared base's hooks, and still
// gets every other event (an undeclared subclass may add hooks).
PointerHooks FindPointerHooks(const TypeInfo& type);

}  // namespace nw

#include "engine/scene/GameObject.h"

namespace nw {
// Put in the component's .cpp: [[maybe_unused]] static const bool d = DeclarePointerHooks<MyType>();
template <class T>
bool DeclarePointerHooks() {
    RegisterPointerHooks(detail::ComponentTypeOf<T>(), PointerHookMaskOf<T>());
    return true;
}
}  // namespace nw
