/*
 * Makes a canvas, a rect or an image in one call each. An image is a rect from MakeRect with a
 * component added, and Fill or Box supplies the Place it is laid out by.
 */
#pragma once
// Building small interface trees for the tests.
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace nw::uitest {

inline EngineOptions ScreenOptions(int w, int h) {
    EngineOptions o;
    o.width = w;
    o.height = h;
    return o;
}

inline Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<RectTransform>();
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
}

struct Place {
    // Fill and Box set these by position and they are all Vector2, so a change of order would
    // compile and quietly swap their meaning.
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position{}, size{100, 100};
};

inline RectTransform* MakeRect(const std::string& name, Transform* parent, const Place& p) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(p.anchorMin, p.anchorMax);
    rt->SetPivot(p.pivot);
    // The size is relative to the anchors: with both at one point it is the full size, and zero on
    // a stretched rect means as large as the parent.
    rt->SetSizeDelta(p.size);
    rt->SetAnchoredPosition(p.position);
    return rt;
}

inline Image* MakeImage(const std::string& name, Transform* parent, const Place& p) {
    return MakeRect(name, parent, p)->gameObject()->AddComponent<Image>();
}

// Stretched over the whole parent.
inline Place Fill() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }
// A point-anchored box at the parent's centre.
inline Place Box(Vector2 position, Vector2 size) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size}; }

}  // namespace nw::uitest
