#pragma once
// The interface's per-frame work: pointers in, pointer events out, layouts, and the draw list.
//
// Pointers are fed by the input module (mouse, touches, scripted pointers) as samples of their
// current state; the system hit-tests front to back (later siblings and higher canvas sorting
// orders are in front; only raycast-target graphics on active objects whose canvas groups block
// raycasts count) and calls the pointer hooks of the components on the object hit. An event
// goes up the parents to the first object with a component that handles it (a label's click
// reaches its button).
#include <memory>
#include <vector>

#include "engine/time/Engine.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/PointerEvents.h"

namespace nw {

class Button;
class Canvas;
class Graphic;

struct PointerSample {
    int pointerId = -1;     // -1 the mouse or a scripted pointer, 0.. fingers
    Vector2 position;       // screen pixels, origin bottom-left, y up
    bool pressed = false;   // primary button or finger down
    bool present = true;    // false: the pointer left (finger lifted, cursor locked away)
};

struct UIRaycastHit {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
};

class UISystem : public EngineSystem {
public:
    UISystem();
    ~UISystem() override;

    // The running engine's system, or one kept for code that runs without an engine.
    static UISystem& Current();

    // ---- pointers
    void ProcessPointer(const PointerSample& sample);
    // Forgets every pointer (exits, ends drags) as when the input goes away.
    void ReleaseAllPointers();
    // The front-most hit and every hit front to back.
    GameObject* Raycast(Vector2 screenPoint);
    std::vector<UIRaycastHit> RaycastAll(Vector2 screenPoint);
    bool IsPointerOverUI(int pointerId = -1) const;
    // The state of a pointer as handlers saw it last; null when unknown.
    const PointerEventData* PointerData(int pointerId) const;

    // A pointer event straight to an object, as the scenario runner's pointer step does: the
    // pointer sits on the centre of the target's rect and the event bubbles up the parents as a
    // real one would. False (nothing called) when the target is none or inactive.
    bool DeliverPointerEvent(PointerEventKind kind, GameObject* target);

    // ---- keyboard and controller focus
    // The buttons that a keyboard or a controller reaches: active, interactable buttons inside a
    // KeyboardPanel whose graphic takes raycasts (a hidden or blocked group leaves them out), on
    // the front-most screen canvas that has any (the panel on top), in hierarchy order.
    std::vector<Button*> FocusableButtons();
    // The focused button, while it is still one of FocusableButtons(); none otherwise.
    Button* focused();
    // The button last given the focus, without checking it is still reachable (cheap).
    Button* focusTarget() const;
    // Moves the focus `step` buttons on (negative: back), wrapping; from no focus, +1 lands on
    // the first button and -1 on the last.
    void MoveFocus(int step);
    // Clicks the focused button, or the panel's main (first) button when none is focused.
    // False when there is no button to click.
    bool Submit();

    // ---- layout and drawing
    // Root canvases to the current screen, then every vertical layout.
    void UpdateLayout();
    // Lays out first. Valid until the next call.
    const UIDrawList& BuildDrawList();

    float dragThreshold = 10.0f;  // screen pixels before a press becomes a drag

    void BeginFrame() override;
    void LateUpdate() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    UIDrawList drawList_;
};

// Calls the hook of `kind` on the components of `from`, then of its parents, until an object
// with a component that handles it (a declared type with that hook) or `stopAt`; types never
// declared get the call but let it bubble on. Returns the object that took it, or none.
GameObject* ExecutePointerEvent(GameObject* from, PointerEventKind kind, const PointerEventData& e,
                                GameObject* stopAt = nullptr, bool bubble = true);
// The first object from `from` up that has a declared handler of `kind`, without calling it.
GameObject* FindPointerHandler(GameObject* from, PointerEventKind kind);

}  // namespace nw
