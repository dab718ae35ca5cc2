/*
 * Routes pointer samples to component hooks, tracks the focused button and builds the UI draw
 * list, all from one ordering. Collect sorts canvases into batches and Walk flattens each into
 * graphics with inherited opacity and blocking; drawing reads that list forwards and raycasting
 * backwards, so what is drawn last is hit first. ProcessPointer keeps a track for each pointer id
 * and runs hover, press, drag and release in that order. Hooks may destroy objects, so targets are
 * held through weak references and read again after calls.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/KeyboardPanel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/VerticalLayout.h"

namespace nw {

// ---------------------------------------------------------------------------------------------
// Calling the hooks

namespace {

void Dispatch(Component* c, PointerEventKind kind, const PointerEventData& e) {
    switch (kind) {
        case PointerEventKind::Down: c->OnPointerDown(e); break;
        case PointerEventKind::Up: c->OnPointerUp(e); break;
        case PointerEventKind::Click: c->OnPointerClick(e); break;
        case PointerEventKind::Enter: c->OnPointerEnter(e); break;
        case PointerEventKind::Exit: c->OnPointerExit(e); break;
        case PointerEventKind::BeginDrag: c->OnBeginDrag(e); break;
        case PointerEventKind::Drag: c->OnDrag(e); break;
        case PointerEventKind::EndDrag: c->OnEndDrag(e); break;
        // Move has no hook on Component itself; it belongs to the separate PointerMoveHandler
        // interface, hence the cast.
        case PointerEventKind::Move:
            if (auto* m = dynamic_cast<PointerMoveHandler*>(c)) m->OnPointerMove(e);
            break;
    }
}

// True when the component is known to take a hook in the mask. The undeclared flag reports that
// its type may have hooks it didn't declare; CallHooks still calls those but doesn't count the
// event as taken.
bool Handles(const Component* c, uint32_t mask, bool& undeclared) {
    if (const auto* move = dynamic_cast<const PointerMoveHandler*>(c); move && (mask & PointerHookMove)) {
        undeclared = false;
        return true;
    }
    const PointerHooks h = FindPointerHooks(c->type());
    undeclared = h.undeclaredRest;
    return (h.declared & mask) != 0;
}

// Calls the hook on every live component of the object; true when a declared handler took it.
bool CallHooks(GameObject* go, PointerEventKind kind, const PointerEventData& e) {
    // A snapshot, because a hook may add, remove or destroy components while the loop runs.
    std::vector<Ref<Component>> comps;
    for (Component* c : go->components())
        if (!dynamic_cast<Transform*>(c)) comps.emplace_back(c);
    const uint32_t bit = PointerHookBit(kind);
    bool took = false;
    for (const Ref<Component>& ref : comps) {
        Component* c = ref.get();
        // Tested right before each call, since an earlier hook may have destroyed or disabled this
        // component.
        if (!c || !c->isActiveAndEnabled()) continue;
        bool undeclared = false;
        const bool declared = Handles(c, bit, undeclared);
        if (kind == PointerEventKind::Move && !declared) continue;  // only real move handlers
        if (declared) took = true;
        // An undeclared component hears the event without stopping it, so the event goes on to the
        // parents.
        if (declared || undeclared) Dispatch(c, kind, e);
    }
    return took;
}

// The path from the object to its root, fixed before any hook runs, so reparenting by a handler
// can't change who is told.
std::vector<Ref<GameObject>> ChainOf(GameObject* from) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent()) chain.emplace_back(t->gameObject());
    return chain;
}

// Finds the nearest object, starting with the given one, that declares a hook in the mask, without
// calling anything. Inactive objects are passed over rather than ending the search, and undeclared
// hooks don't count.
GameObject* FindHandlerMask(GameObject* from, uint32_t mask) {
    for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent()) {
        GameObject* go = t->gameObject();
        if (!go->activeInHierarchy()) continue;
        for (Component* c : go->components()) {
            if (dynamic_cast<Transform*>(c) || !c->isActiveAndEnabled()) continue;
            bool undeclared = false;
            if (Handles(c, mask, undeclared)) return go;
        }
    }
    return nullptr;
}

bool InChain(GameObject* from, GameObject* target) {
    for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == target) return true;
    return false;
}

bool HasImmediateDrag(GameObject* go) {
    for (Component* c : go->components())
        if (dynamic_cast<ImmediateDragHandler*>(c) && c->isActiveAndEnabled()) return true;
    return false;
}

}  // namespace

// Climbs from the object until a declared handler takes the event, and returns where it stopped,
// or null when nobody took it. stopAt is still called and is returned even if it declares nothing;
// a handler below it can take the event first. With a label inside a button inside a panel, Down
// on the label stops at the button and the panel hears nothing.
GameObject* ExecutePointerEvent(GameObject* from, PointerEventKind kind, const PointerEventData& e, GameObject* stopAt,
                                bool bubble) {
    if (!from || from->IsDestroyed() || !from->activeInHierarchy()) return nullptr;
    for (const Ref<GameObject>& ref : ChainOf(from)) {
        GameObject* go = ref.get();
        if (!go) return nullptr;  // a handler destroyed the rest of the way
        // An earlier handler may have deactivated this part of the path, which ends the event.
        if (!go->activeInHierarchy()) return nullptr;
        const bool took = CallHooks(go, kind, e);
        if (took || go == stopAt) return go;
        if (!bubble) return nullptr;
    }
    return nullptr;
}

GameObject* FindPointerHandler(GameObject* from, PointerEventKind kind) { return FindHandlerMask(from, PointerHookBit(kind)); }

// ---------------------------------------------------------------------------------------------
// The system

namespace {
// Kept from a pointer's first sample until one with present false. The data carries over between
// samples, which is how movement and the press in progress are known.
struct PointerTrack {
    PointerEventData data;
    bool pressed = false;
    std::vector<Ref<GameObject>> hovered;  // hit object first, then its parents
};
}  // namespace

struct UISystem::Impl {
    using Track = PointerTrack;
    // A std::map keeps references to its elements valid when others are inserted, and
    // ProcessPointer holds one while hooks run.
    std::map<int, Track> tracks;
    // True while ProcessPointer runs, so that a sample fed from within a hook is turned away.
    bool processing = false;
    // Kept even while the button is hidden or covered; focused() decides whether it counts at the
    // moment.
    Ref<Button> focus;

    // One graphic in drawing order, with the opacity and blocking its groups leave it. The
    // pointers are plain, so a list is meant for use at once and is collected anew for each query.
    // batch indexes the batch list collected with it.
    struct Entry {
        Graphic* graphic;
        float alpha;
        bool blocks;
        int sortingOrder;
        size_t batch;
    };
    struct Batch {
        Canvas* canvas;
        int sortingOrder;
    };

    static void Collect(std::vector<Batch>& batches, std::vector<Entry>& entries);
    static void Walk(GameObject* go, float alpha, bool blocks, int sortingOrder, size_t batch, std::vector<Entry>& out, bool top);
};

namespace {
// Includes the canvas itself, so one disabled canvas anywhere above also hides a nested batch that
// sorts on its own.
bool CanvasChainEnabled(const Canvas* c) {
    for (const Transform* t = c->transform(); t; t = t->parent())
        for (Canvas* other : t->gameObject()->GetComponents<Canvas>())
            if (!other->enabled()) return false;
    return true;
}
}  // namespace

// Depth first, parent before children and siblings in order, which makes later entries draw over
// earlier ones. alpha and blocks are passed by value, so a group affects only its own subtree.
void UISystem::Impl::Walk(GameObject* go, float alpha, bool blocks, int sortingOrder, size_t batch, std::vector<Entry>& out,
                          bool top) {
    if (!go->activeInHierarchy()) return;
    // The batch's root is exempt; otherwise a canvas that overrides sorting would skip itself and
    // its batch would be empty.
    if (!top)
        for (Canvas* c : go->GetComponents<Canvas>())
            if (c->enabled() && c->overrideSorting) return;  // drawn as its own batch
    for (CanvasGroup* g : go->GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        // Such a group starts afresh instead of combining: under a parent at 0.5, a group at 0.5
        // normally gives 0.25, but with this flag it gives 0.5.
        if (g->ignoreParentGroups) {
            alpha = g->alpha();
            blocks = g->blocksRaycasts;
        } else {
            alpha *= g->alpha();
            blocks = blocks && g->blocksRaycasts;
        }
    }
    // Only the graphic's own switch is tested here; a disabled graphic still lets its children be
    // drawn.
    for (Component* c : go->components())
        if (auto* g = dynamic_cast<Graphic*>(c); g && g->enabled()) out.push_back({g, alpha, blocks, sortingOrder, batch});
    for (Transform* child : go->transform()->children()) Walk(child->gameObject(), alpha, blocks, sortingOrder, batch, out, false);
}

void UISystem::Impl::Collect(std::vector<Batch>& batches, std::vector<Entry>& entries) {
    if (!World::CurrentOrNull()) return;
    for (Canvas* c : FindObjectsOfType<Canvas>())
        if (c->enabled() && c->startsBatch() && CanvasChainEnabled(c)) batches.push_back({c, c->sortingOrder});
    // World-space canvases are part of the view, so every overlay draws over them.
    std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
        const bool wa = a.canvas->worldSpace(), wb = b.canvas->worldSpace();
        if (wa != wb) return wa;
        // Lower orders come first and so lie behind. The sort is stable, so canvases of equal
        // order stay in the order they were found. Overlays of order 0 and -1 with a world canvas
        // of order 5 end up as world 5, overlay -1, overlay 0.
        return a.sortingOrder < b.sortingOrder;
    });
    // The entries store i, so the batches must not be reordered after this.
    for (size_t i = 0; i < batches.size(); ++i) {
        GameObject* go = batches[i].canvas->gameObject();
        // A nested batch still takes the opacity of the groups above it.
        const Transform* parent = go->transform()->parent();
        // Starts from the parent because Walk applies the canvas's own groups; starting at the
        // canvas would count them twice.
        const float alpha = parent ? CanvasGroup::EffectiveAlpha(parent->gameObject()) : 1.0f;
        const bool blocks = parent ? CanvasGroup::EffectiveBlocksRaycasts(parent->gameObject()) : true;
        Walk(go, alpha, blocks, batches[i].sortingOrder, i, entries, true);
    }
}

namespace UIProjection {
namespace {
Fn gWorldToScreen;
// Shared by all graphics: whoever turns the world batch on must turn it off again, or overlay
// corners drawn next would go through the camera projection.
bool gInWorldBatch = false;
Vector2 gPivot;
float gScale = 1.0f;
}  // namespace
void SetWorldToScreen(Fn fn) { gWorldToScreen = std::move(fn); }
bool HasWorldToScreen() { return static_cast<bool>(gWorldToScreen); }
void BeginWorldBatch(bool world, Vector2 pivot, float scale) {
    gInWorldBatch = world;
    gPivot = pivot;
    gScale = scale;
}
// Overlay corners pass straight through as screen positions. World corners are projected and then
// scaled about the pivot: pivot 400, corner 600 and scale 0.5 give 500. On false there is no
// usable position, and the caller must drop what it was drawing.
bool ProjectCorner(const Vector3& world, Vector2& out) {
    if (!gInWorldBatch) {
        out = {world.x, world.y};
        return true;
    }
    if (!gWorldToScreen || !gWorldToScreen(world, out)) return false;
    out = gPivot + (out - gPivot) * gScale;
    return true;
}
}  // namespace UIProjection

namespace {
struct WorldPlacement {
    bool visible = false;
    Vector2 pivot;
    float scale = 1.0f;
};

// Where the active projection puts a world-space canvas: its pivot on screen, and the shrink
// that keeps its rect within kMaxWorldCanvasShare of the screen.
WorldPlacement PlaceWorldCanvas(const Canvas& canvas, int screenWidth, int screenHeight) {
    WorldPlacement place;
    if (!UIProjection::HasWorldToScreen()) return place;
    // Switched on so that ProjectCorner uses the projection while measuring, and off again before
    // returning.
    UIProjection::BeginWorldBatch(true);
    // Visibility hangs on the pivot alone; corners that fail to project are merely left out of the
    // measurement below.
    place.visible = UIProjection::ProjectCorner(canvas.transform()->position(), place.pivot);
    if (const auto* rt = canvas.GetComponent<RectTransform>(); rt && place.visible) {
        Vector3 corners[4];
        rt->GetWorldCorners(corners);
        float halfW = 0, halfH = 0;
        for (const Vector3& c : corners) {
            Vector2 s;
            if (!UIProjection::ProjectCorner(c, s)) continue;
            halfW = std::max(halfW, std::fabs(s.x - place.pivot.x));
            halfH = std::max(halfH, std::fabs(s.y - place.pivot.y));
        }
        const float maxW = UIProjection::kMaxWorldCanvasShare * static_cast<float>(std::max(screenWidth, 1));
        const float maxH = UIProjection::kMaxWorldCanvasShare * static_cast<float>(std::max(screenHeight, 1));
        // The extent is twice the farthest distance from the pivot. With a limit of 400 and a
        // farthest corner at 300, the scale is 400 / 600, about 0.67. The smaller scale of the two
        // axes wins, so the canvas keeps its proportions.
        if (halfW * 2 > maxW) place.scale = std::min(place.scale, maxW / (halfW * 2));
        if (halfH * 2 > maxH) place.scale = std::min(place.scale, maxH / (halfH * 2));
    }
    UIProjection::BeginWorldBatch(false);
    return place;
}
}  // namespace

UISystem::UISystem() : impl_(std::make_unique<Impl>()) {}
UISystem::~UISystem() = default;

// Falls back to a standalone instance when the engine has no UISystem. That instance has its own
// tracks, focus and draw list, sharing nothing with a system registered later.
UISystem& UISystem::Current() {
    if (UISystem* s = Engine::System<UISystem>()) return *s;
    static UISystem standalone;
    return standalone;
}

// Runs for LateUpdate, each accepted pointer sample, focus queries and drawing, so work added here
// is paid for several times a frame.
void UISystem::UpdateLayout() {
    if (!World::CurrentOrNull()) return;
    for (Canvas* c : FindObjectsOfType<Canvas>()) c->Refresh();
    // Hierarchy order: an outer layout places its children before theirs are laid out.
    for (VerticalLayout* l : FindObjectsOfType<VerticalLayout>())
        if (l->enabled()) l->ApplyLayout();
}

// Uses the layout as it stands; callers that have just changed the UI need UpdateLayout first.
// Hits come front to back, so Raycast takes the first.
std::vector<UIRaycastHit> UISystem::RaycastAll(Vector2 screenPoint) {
    std::vector<Impl::Batch> batches;
    std::vector<Impl::Entry> entries;
    Impl::Collect(batches, entries);
    std::vector<UIRaycastHit> hits;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->graphic->raycastTarget || !it->blocks) continue;
        if (batches[it->batch].canvas->worldSpace()) continue;  // in the world, not under the finger
        if (it->graphic->Raycast(screenPoint)) hits.push_back({it->graphic->gameObject(), it->graphic, it->sortingOrder});
    }
    return hits;
}

GameObject* UISystem::Raycast(Vector2 screenPoint) {
    const auto hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

bool UISystem::IsPointerOverUI(int pointerId) const {
    auto it = impl_->tracks.find(pointerId);
    return it != impl_->tracks.end() && it->second.data.pointerCurrentRaycast;
}

// Points into the live track: it changes with each sample and dangles once the pointer is gone.
const PointerEventData* UISystem::PointerData(int pointerId) const {
    auto it = impl_->tracks.find(pointerId);
    return it == impl_->tracks.end() ? nullptr : &it->second.data;
}

namespace {

// Compares the old and new chains and tells only the objects that differ. Moving from an icon to a
// label in the same button sends Exit to the icon and Enter to the label, while the button hears
// nothing. The hooks are called directly, without bubbling, because each object in the chain gets
// its own call.
void UpdateHover(PointerTrack& t, GameObject* hit) {
    std::vector<Ref<GameObject>> now = ChainOf(hit);
    auto contains = [](const std::vector<Ref<GameObject>>& list, GameObject* go) {
        return std::any_of(list.begin(), list.end(), [&](const Ref<GameObject>& r) { return r.get() == go; });
    };
    const std::vector<Ref<GameObject>> before = t.hovered;
    // Stored before any hook runs, so handlers already see the new hover state. Exits go out
    // before Enters.
    t.hovered = now;
    t.data.pointerEnter = hit;
    for (const Ref<GameObject>& r : before)
        if (GameObject* go = r.get(); go && !contains(now, go) && go->activeInHierarchy()) CallHooks(go, PointerEventKind::Exit, t.data);
    for (const Ref<GameObject>& r : now)
        if (GameObject* go = r.get(); go && !contains(before, go) && go->activeInHierarchy()) CallHooks(go, PointerEventKind::Enter, t.data);
}

// Handlers may destroy what they are told about: everything is read again through weak
// references after each call.
void Press(PointerTrack& t, const Ref<GameObject>& hit) {
    PointerEventData& d = t.data;
    d.pressPosition = d.position;
    d.eligibleForClick = true;
    d.dragging = false;
    d.useDragThreshold = true;
    d.button = PointerButton::Left;
    // rawPointerPress is the object that was hit; pointerPress, found below, is the one that
    // answers for the press.
    d.rawPointerPress = hit;
    d.pointerPress = nullptr;
    d.pointerDrag = nullptr;
    // Set even when nothing was hit, so a finger that goes down beside the UI and slides onto a
    // button doesn't press it.
    t.pressed = true;
    if (!hit) return;
    Ref<GameObject> target = ExecutePointerEvent(hit.get(), PointerEventKind::Down, d);
    // The Down handler may have destroyed the hit object. pointerPress then stays null, and
    // Release sends neither Up nor Click.
    if (!hit) return;
    // When nobody declares Down, the nearest Click handler gets the press, and failing that the
    // hit object itself.
    if (!target) target = FindPointerHandler(hit.get(), PointerEventKind::Click);
    if (!target) target = hit;
    d.pointerPress = target;
    // Looked up apart from the press target, since the two can differ: a button can take the press
    // while a surrounding area takes the drag.
    GameObject* drag = FindHandlerMask(hit.get(), PointerHookAnyDrag);
    d.pointerDrag = drag;
    if (drag && HasImmediateDrag(drag)) d.useDragThreshold = false;
}

// Move goes to each hovered object whether pressed or not; the drag part needs a press whose hit
// object still exists.
void MoveAndDrag(PointerTrack& t, float threshold) {
    PointerEventData& d = t.data;
    const std::vector<Ref<GameObject>> hovered = t.hovered;
    for (const Ref<GameObject>& r : hovered)
        if (GameObject* go = r.get(); go && go->activeInHierarchy()) CallHooks(go, PointerEventKind::Move, d);
    if (!t.pressed || !d.rawPointerPress) return;
    if (!d.dragging) {
        // Measured from the press point, not from the last sample. With a threshold of 10, two
        // moves of 6 in one direction start the drag on the second, at 12. That sample sends both
        // BeginDrag and Drag.
        if (d.useDragThreshold && (d.position - d.pressPosition).magnitude() < threshold) return;
        d.dragging = true;
        ExecutePointerEvent(d.rawPointerPress.get(), PointerEventKind::BeginDrag, d, d.pointerDrag.get());
    }
    // A drag taken by another object than the press ends the press: no click.
    if (d.pointerDrag && d.pointerPress && d.pointerPress.get() != d.pointerDrag.get()) {
        // The pressed object still gets its Up, so it isn't left waiting for one. Clearing
        // pointerPress afterwards keeps this from happening twice.
        ExecutePointerEvent(d.rawPointerPress.get(), PointerEventKind::Up, d, d.pointerPress.get());
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
    }
    ExecutePointerEvent(d.rawPointerPress.get(), PointerEventKind::Drag, d, d.pointerDrag.get());
}

// Sends Up, then Click, then EndDrag, and clears the press only afterwards, so these handlers can
// still read it.
void Release(PointerTrack& t, const Ref<GameObject>& hit) {
    PointerEventData& d = t.data;
    if (d.pointerPress) {
        GameObject* from = d.rawPointerPress ? d.rawPointerPress.get() : d.pointerPress.get();
        ExecutePointerEvent(from, PointerEventKind::Up, d, d.pointerPress.get());
        // A click needs the release to be over the press target or something inside it: pressing a
        // button and letting go over its label counts, letting go beside it doesn't. pointerPress
        // is tested again because the Up handler may have destroyed it.
        if (d.eligibleForClick && hit && d.pointerPress && InChain(hit.get(), d.pointerPress.get())) {
            // Read again, since the object that was hit may have been destroyed by the Up handler.
            from = d.rawPointerPress ? d.rawPointerPress.get() : d.pointerPress.get();
            ExecutePointerEvent(from, PointerEventKind::Click, d, d.pointerPress.get());
        }
    }
    if (d.dragging) {
        GameObject* from = d.rawPointerPress ? d.rawPointerPress.get() : d.pointerDrag.get();
        if (from) ExecutePointerEvent(from, PointerEventKind::EndDrag, d, d.pointerDrag.get());
    }
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.pointerDrag = nullptr;
    d.dragging = false;
    d.eligibleForClick = false;
    t.pressed = false;
}

}  // namespace

void UISystem::ProcessPointer(const PointerSample& sample) {
    // A nested sample would change the track while the outer call is still stepping through it.
    if (impl_->processing) {
        Log::Warning("UISystem: a pointer handler fed another pointer sample; it is ignored");
        return;
    }
    impl_->processing = true;
    UpdateLayout();
    // Must be read before the next line, where operator[] creates the track.
    const bool known = impl_->tracks.count(sample.pointerId) > 0;
    Impl::Track& t = impl_->tracks[sample.pointerId];
    PointerEventData& d = t.data;
    d.pointerId = sample.pointerId;
    // A new pointer has no earlier position, so its first delta is zero rather than a jump from
    // the origin.
    d.delta = known ? sample.position - d.position : Vector2{};
    d.position = sample.position;
    // A finger lifting still releases over what is under it, though it hovers nothing now.
    const Ref<GameObject> under = Raycast(sample.position);
    const Ref<GameObject> hit = sample.present ? under : Ref<GameObject>();
    d.pointerCurrentRaycast = hit;

    // The order matters: Enter reaches an object before its Down, and a final movement is
    // delivered as a drag before the release.
    UpdateHover(t, hit.get());
    if (sample.pressed && !t.pressed) Press(t, hit);
    // A pointer that stays still gets neither Move nor Drag, so a tap without movement never
    // starts a drag.
    if (d.delta.x != 0 || d.delta.y != 0) MoveAndDrag(t, dragThreshold);
    if (!sample.pressed && t.pressed) Release(t, under);
    if (!sample.present) {
        UpdateHover(t, nullptr);
        // Destroys the track, so t and d must not be used after this.
        impl_->tracks.erase(sample.pointerId);
    }
    impl_->processing = false;
}

void UISystem::ReleaseAllPointers() {
    // The ids are copied first because ProcessPointer erases tracks as it goes. Repeating the last
    // position gives a zero delta, so no extra drag is sent.
    std::vector<int> ids;
    for (auto& [id, t] : impl_->tracks) ids.push_back(id);
    for (int id : ids) {
        PointerSample s;
        s.pointerId = id;
        s.position = impl_->tracks[id].data.position;
        s.pressed = false;
        s.present = false;
        ProcessPointer(s);
    }
}

// Sends one event straight to a target, with no raycast and no track, under pointer id -1. True
// means the target was active and the event was sent, not that a handler took it.
bool UISystem::DeliverPointerEvent(PointerEventKind kind, GameObject* target) {
    if (!target || target->IsDestroyed() || !target->activeInHierarchy()) return false;
    UpdateLayout();
    PointerEventData d;
    d.pointerId = -1;
    if (auto* rt = dynamic_cast<RectTransform*>(target->transform())) d.position = rt->screenRect().center();
    d.pressPosition = d.position;
    d.eligibleForClick = true;
    d.pointerEnter = target;
    d.pointerPress = target;
    d.rawPointerPress = target;
    d.pointerDrag = target;
    d.pointerCurrentRaycast = target;
    d.dragging = kind == PointerEventKind::Drag || kind == PointerEventKind::EndDrag;
    // Enter and Exit concern just the one object, as in UpdateHover; the other kinds bubble to the
    // parents.
    if (kind == PointerEventKind::Enter || kind == PointerEventKind::Exit)
        CallHooks(target, kind, d);
    else
        ExecutePointerEvent(target, kind, d);
    return true;
}

// Lists the buttons that keys can reach, in drawing order: each needs an enabled raycast graphic
// of its own that nothing stops from blocking, a canvas outside the world, and an enabled
// KeyboardPanel on itself or above. Only the frontmost batch with such a button counts, so a
// dialog on top takes focus away from the screen behind it.
std::vector<Button*> UISystem::FocusableButtons() {
    UpdateLayout();
    std::vector<Impl::Batch> batches;
    std::vector<Impl::Entry> entries;
    Impl::Collect(batches, entries);
    struct Candidate {
        Button* button;
        size_t batch;
    };
    std::vector<Candidate> found;
    for (const Impl::Entry& e : entries) {
        if (!e.graphic->raycastTarget || !e.blocks || batches[e.batch].canvas->worldSpace()) continue;
        Button* b = e.graphic->gameObject()->GetComponent<Button>();
        if (!b || !b->isActiveAndEnabled() || !b->IsInteractable()) continue;
        bool marked = false;
        // A disabled panel doesn't end the search; one higher up can still mark the button.
        for (const Transform* t = b->transform(); t && !marked; t = t->parent())
            if (const KeyboardPanel* k = t->gameObject()->GetComponent<KeyboardPanel>()) marked = k->enabled();
        if (!marked) continue;
        // An object with several graphics shows up several times in the entries, but its button is
        // listed once.
        bool seen = false;
        for (const Candidate& c : found) seen = seen || c.button == b;
        if (!seen) found.push_back({b, e.batch});
    }
    std::vector<Button*> out;
    if (found.empty()) return out;
    // Batches are in drawing order, so the last one holding a button is in front.
    size_t front = 0;
    for (const Candidate& c : found) front = std::max(front, c.batch);
    for (const Candidate& c : found)
        if (c.batch == front) out.push_back(c.button);
    return out;
}

// The remembered button counts only while it is still reachable. The focus itself isn't cleared,
// so it returns when a covering dialog closes.
Button* UISystem::focused() {
    Button* f = impl_->focus.get();
    if (!f) return nullptr;
    for (Button* b : FocusableButtons())
        if (b == f) return f;
    return nullptr;
}

Button* UISystem::focusTarget() const { return impl_->focus.get(); }

void UISystem::MoveFocus(int step) {
    const std::vector<Button*> buttons = FocusableButtons();
    if (buttons.empty() || step == 0) return;
    const int n = static_cast<int>(buttons.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (buttons[static_cast<size_t>(i)] == impl_->focus.get()) at = i;
    // Wraps at both ends: with three buttons, -1 from index 0 gives (-1 + 3) % 3 = 2. When the
    // focus isn't in the list, stepping forward starts at the first button and stepping back at
    // the last.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    impl_->focus = Ref<Button>(buttons[static_cast<size_t>(next)]);
}

bool UISystem::Submit() {
    Button* target = focused();
    if (!target) {
        // Without a current focus the first reachable button is clicked, but the focus doesn't
        // move to it.
        const std::vector<Button*> buttons = FocusableButtons();
        if (buttons.empty()) return false;
        target = buttons.front();
    }
    target->Click();
    return true;
}

// The returned reference is to a list that the next call overwrites.
const UIDrawList& UISystem::BuildDrawList() {
    UpdateLayout();
    GlyphAtlas& atlas = GlyphAtlas::Get();
    // Filling the atlas to the brim empties it, which makes the uvs handed out before stale:
    // then the list is built once more on the emptied atlas.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Compared at the end of the pass. There are two passes at most, so text that overfills
        // the atlas each time can't loop forever.
        const uint64_t generation = atlas.generation();
        drawList_ = {};
        drawList_.screenWidth = Screen::width();
        drawList_.screenHeight = Screen::height();
        drawList_.atlas = &atlas;
        std::vector<Impl::Batch> batches;
        std::vector<Impl::Entry> entries;
        Impl::Collect(batches, entries);
        // Each world-space canvas is placed by its pivot and shrunk about it when it would
        // cover more than its share of the screen.
        std::vector<WorldPlacement> placements(batches.size());
        for (size_t i = 0; i < batches.size(); ++i) {
            const Canvas* canvas = batches[i].canvas;
            UICanvasBatch batch;
            batch.sortingOrder = batches[i].sortingOrder;
            batch.canvasId = canvas->GetInstanceID();
            if (canvas->worldSpace()) {
                batch.worldSpace = true;
                batch.worldAnchor = canvas->transform()->position();
                placements[i] = PlaceWorldCanvas(*canvas, drawList_.screenWidth, drawList_.screenHeight);
            }
            // Added even for a canvas that draws nothing, since e.batch indexes this list as well
            // as the batches.
            drawList_.canvases.push_back(std::move(batch));
        }
        for (const Impl::Entry& e : entries) {
            // Full transparency only skips drawing; RaycastAll doesn't look at alpha, so such a
            // graphic can still be hit.
            if (e.alpha <= 0.0f) continue;
            const bool world = batches[e.batch].canvas->worldSpace();
            const WorldPlacement& place = placements[e.batch];
            if (world && !place.visible) continue;  // headless (nothing sees it) or behind the camera
            // Set around each AppendDraw because the projection state is global and the next entry
            // may belong to an overlay.
            UIProjection::BeginWorldBatch(world, place.pivot, place.scale);
            e.graphic->AppendDraw(drawList_.canvases[e.batch].commands, e.alpha);
            UIProjection::BeginWorldBatch(false);
        }
        if (atlas.generation() == generation) break;
    }
    return drawList_;
}

void UISystem::BeginFrame() {}

void UISystem::LateUpdate() { UpdateLayout(); }

NW_REGISTER_SYSTEM(UISystem, 500);

}  // namespace nw
