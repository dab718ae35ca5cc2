/*
 * Shows one toast at a time inside a shared toast area. An awaking area copies its settings into
 * static members; Show empties the area, spawns the template, fits and colours it, and pins the
 * area to a screen position. The message then runs its own clock, and on expiry either calls Hide
 * or raises isHiding, which the area's FixedUpdate turns into a fade ending in Hide. The statics
 * outlive a scene, so an awaking area overwrites them and a new engine resets them.
 */
#include "src/ui/ToastNotification.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace nw {

NW_REGISTER_ENUM(MessageScreenPosition, {{"TopLeft", MessageScreenPosition::TopLeft},
                                         {"TopCenter", MessageScreenPosition::TopCenter},
                                         {"TopRight", MessageScreenPosition::TopRight},
                                         {"Center", MessageScreenPosition::Center},
                                         {"BottomLeft", MessageScreenPosition::BottomLeft},
                                         {"BottomCenter", MessageScreenPosition::BottomCenter},
                                         {"BottomRight", MessageScreenPosition::BottomRight}});

NW_REGISTER_ENUM(TimerDirection, {{"LeftToRight", TimerDirection::LeftToRight}, {"RightToLeft", TimerDirection::RightToLeft}});

// ---- shared state

AssetRef<ObjectTemplate> ToastNotification::messagePrefab;
// The area that takes the messages: the last one to awake with a RectTransform.
Ref<RectTransform> ToastNotification::toastNotification;
bool ToastNotification::showTimerRender = false;
bool ToastNotification::darkTheme = false;
bool ToastNotification::hideOnClick = true;
// Stands in when no time is given. It is not a lower bound: a time of 1 s is used as it is.
float ToastNotification::minimumMessageTime = 3;
Vector2 ToastNotification::margin{};
MessageScreenPosition ToastNotification::messageScreenPosition = MessageScreenPosition::TopLeft;
TimerDirection ToastNotification::timerDirection = TimerDirection::LeftToRight;
// Freezes the message's clock while the pointer is over the area; set and cleared by the pointer
// handlers.
bool ToastNotification::isStoped = false;
// Raised by an expired message and lowered when the fade ends, when a new message is shown or when
// an area awakes.
bool ToastNotification::isHiding = false;
// Whether the current area has a CanvasGroup, which decides between a fade and removal at once.
bool ToastNotification::isCanvasGroup = false;

namespace {

// The message on screen now (a child of the toast area), for the scenario probe.
Ref<GameObject> gShown;

// Null when the template lacks the part; callers have to test for it.
GameObject* FindPart(GameObject* message, const char* name) {
    Transform* t = message->transform()->Find(name);
    return t ? t->gameObject() : nullptr;
}

RectTransform* RectOf(GameObject* go) { return go ? dynamic_cast<RectTransform*>(go->transform()) : nullptr; }

// Light theme colours (the template's own are the dark theme).
const Color kLightText{0.26f, 0.26f, 0.26f, 1.0f};
const Color kLightBackground{1.0f, 1.0f, 1.0f, 0.78f};
const Color kLightTimer{0.26f, 0.26f, 0.26f, 0.39f};
const Color kLightIcon{0.26f, 0.26f, 0.26f, 0.7f};

// Per physics step.
constexpr float kFadeOutStep = 0.08f;
constexpr float kFadeInStep = 0.05f;
constexpr float kHiddenBelow = 0.01f;
constexpr float kTimerHeightOfArea = 0.07f;
constexpr float kNoIconWidthFactor = 1.5f;
constexpr float kNoIconTextScale = 0.9f;

// The scenario runner's "toast" expectation; a new engine is a new run of the program.
class ToastRunReset final : public EngineSystem {
public:
    ToastRunReset() { ToastNotification::ResetSharedState(); }
};

// The constant exists for its initialiser, which registers the query at program start. The query
// answers null when no toast is up, which keeps that case apart from a toast whose text is empty.
[[maybe_unused]] const bool kToastQuery = [] {
    Probe::SetQuery("toast", []() -> nlohmann::json {
        GameObject* shown = gShown.get();
        if (!shown || !shown->activeInHierarchy()) return nullptr;
        return ToastNotification::CurrentText();
    });
    return true;
}();

}  // namespace

NW_REGISTER_SYSTEM(ToastRunReset, 0);

NW_REGISTER_COMPONENT(ToastNotification, Component) {
    t.Field("_messagePrefab", &ToastNotification::_messagePrefab);
    t.Field("_showTimerRender", &ToastNotification::_showTimerRender);
    t.Field("_darkTheme", &ToastNotification::_darkTheme);
    t.Field("_minimumMessageTime", &ToastNotification::_minimumMessageTime);
    t.Field("_margin", &ToastNotification::_margin);
    t.Field("_stopOnOver", &ToastNotification::_stopOnOver);
    t.Field("_hideOnClick", &ToastNotification::_hideOnClick);
    t.Field("_messageScreenPosition", &ToastNotification::_messageScreenPosition);
    t.Field("_timerDirection", &ToastNotification::_timerDirection);
    // The shared state, so scenarios and the inspector read and change it as game code does.
    using T = ToastNotification;
// The name serves both as the property's text and as the static member. Since the member is
// shared, a change made through one component holds for all of them.
#define NW_SHARED(V, name) t.Property<V>(#name, &T::SharedGet<V, &T::name>, &T::SharedSet<V, &T::name>)
    NW_SHARED(bool, showTimerRender);
    NW_SHARED(bool, darkTheme);
    NW_SHARED(bool, hideOnClick);
    NW_SHARED(float, minimumMessageTime);
    NW_SHARED(Vector2, margin);
    NW_SHARED(MessageScreenPosition, messageScreenPosition);
    NW_SHARED(TimerDirection, timerDirection);
    NW_SHARED(bool, isStoped);
    NW_SHARED(bool, isHiding);
    NW_SHARED(bool, isCanvasGroup);
#undef NW_SHARED
}

[[maybe_unused]] static const bool kToastHooks = DeclarePointerHooks<ToastNotification>();

// Show writes the first three fields on each message it spawns, so values saved for them in the
// template do not last.
NW_REGISTER_COMPONENT(ToastNotificationMessage, Component) {
    t.Field("messageTime", &ToastNotificationMessage::messageTime);
    t.Field("timerRectTransform", &ToastNotificationMessage::timerRectTransform);
    t.Field("leftToRight", &ToastNotificationMessage::leftToRight);
    t.Field("initialWidth", &ToastNotificationMessage::initialWidth);
    t.Field("timeElapsed", &ToastNotificationMessage::timeElapsed);
    t.Method("HideOnClick", &ToastNotificationMessage::HideOnClick);
}

// ---- shared state

void ToastNotification::ResetSharedState() {
    // These values repeat the initialisers of the static members above; change both together, or a
    // second run in the same process starts differently from the first.
    messagePrefab = {};
    toastNotification = nullptr;
    showTimerRender = false;
    darkTheme = false;
    hideOnClick = true;
    minimumMessageTime = 3;
    margin = {};
    messageScreenPosition = MessageScreenPosition::TopLeft;
    timerDirection = TimerDirection::LeftToRight;
    isStoped = false;
    isHiding = false;
    isCanvasGroup = false;
    gShown = nullptr;
}

// Fits an icon name to the template's child names: "success" and "SUCCESS" both give "Success". It
// works byte by byte, and the cast to unsigned char is needed because toupper and tolower are
// undefined for negative values.
std::string ToastNotification::Capitalize(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        out[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return out;
}

std::string ToastNotification::CurrentText() {
    GameObject* shown = gShown.get();
    if (!shown || !shown->activeInHierarchy()) return {};
    GameObject* textObject = FindPart(shown, "Text");
    const Text* text = textObject ? textObject->GetComponent<Text>() : nullptr;
    return text ? text->text : std::string();
}

// ---- the toast area

void ToastNotification::Awake() {
    auto* area = dynamic_cast<RectTransform*>(transform());
    if (!area) {
        Log::Error("ToastNotification: the toast area needs a RectTransform; no toasts are shown here", this);
        // Leaves before any shared state is written, so an earlier area's settings are not half
        // replaced.
        return;
    }
    // The settings are copied once, here; later changes to the underscored fields have no effect
    // on toasts. The exception is _stopOnOver, which the pointer handler reads from the component
    // itself.
    messagePrefab = _messagePrefab;
    toastNotification = Ref<RectTransform>(area);
    showTimerRender = _showTimerRender;
    darkTheme = _darkTheme;
    hideOnClick = _hideOnClick;
    minimumMessageTime = _minimumMessageTime;
    margin = _margin;
    messageScreenPosition = _messageScreenPosition;
    timerDirection = _timerDirection;
    // The pointer and a fade belonged to the previous area (a scene ago): it left no exit.
    isStoped = false;
    isHiding = false;
    isCanvasGroup = GetComponent<CanvasGroup>() != nullptr;
    // Show computes where the area's lower left corner goes, which holds only with the pivot at
    // (0, 0).
    area->SetAnchors({0, 0}, {0, 0});
    area->SetPivot({0, 0});
}

void ToastNotification::Show(const std::string& messageText) { Show(messageText, minimumMessageTime, std::string()); }

void ToastNotification::Show(const std::string& messageText, float timerInSeconds) {
    Show(messageText, timerInSeconds, std::string());
}

void ToastNotification::Show(const std::string& messageText, const std::string& iconName) {
    Show(messageText, minimumMessageTime, iconName);
}

// The other overloads end here after filling in the minimum time or an empty icon name.
void ToastNotification::Show(const std::string& messageText, float timerInSeconds, const std::string& iconName) {
    RectTransform* area = toastNotification.get();
    if (!area) return;

    // Has to come before the spawn, since Hide removes every active child of the area and would
    // take the new message too.
    Hide();
    // A fade begun for the previous message would otherwise go on and remove this one.
    isHiding = false;
    // NaN counts as "no time given" too.
    if (!(timerInSeconds > -1)) timerInSeconds = minimumMessageTime;

    if (!messagePrefab) {
        Log::Error("ToastNotification: no message template (_messagePrefab) is set", area);
        return;
    }
    GameObject* message = messagePrefab->Spawn(area);
    if (!message) return;  // the engine said why
    message->SetActive(true);
    message->SetName("Message");
    gShown = Ref<GameObject>(message);
    CanvasGroup* group = area->gameObject()->GetComponent<CanvasGroup>();
    // Starts transparent; the area's FixedUpdate raises the alpha step by step.
    if (isCanvasGroup && group) group->SetAlpha(0);

    GameObject* textObject = FindPart(message, "Text");
    GameObject* backgroundObject = FindPart(message, "Background");
    GameObject* iconsObject = FindPart(message, "Icons");
    GameObject* timerObject = FindPart(message, "Timer");
    Text* text = textObject ? textObject->GetComponent<Text>() : nullptr;
    Image* background = backgroundObject ? backgroundObject->GetComponent<Image>() : nullptr;
    Image* timer = timerObject ? timerObject->GetComponent<Image>() : nullptr;
    RectTransform* messageRect = RectOf(message);
    RectTransform* backgroundRect = RectOf(backgroundObject);
    RectTransform* textRect = RectOf(textObject);
    RectTransform* timerRect = RectOf(timerObject);
    // Missing parts are reported together in one line, and the toast is still shown with the parts
    // it has. Only a message without a RectTransform ends the call, as there is nothing to size or
    // place.
    if (!text || !backgroundRect || !iconsObject || !timerRect || !messageRect) {
        std::string missing;
        if (!messageRect) missing += " a RectTransform on the message";
        if (!text) missing += " \"Text\" (a Text)";
        if (!backgroundRect) missing += " \"Background\"";
        if (!iconsObject) missing += " \"Icons\"";
        if (!timerRect) missing += " \"Timer\"";
        Log::Error("ToastNotification: the message template " + messagePrefab.path() + " lacks" + missing, area);
        if (!messageRect) return;
    }

    // The background sets the toast's size; without one the message's own rectangle is used.
    const Rect backgroundSize = backgroundRect ? backgroundRect->rect() : messageRect->rect();
    float w = backgroundSize.width;
    const float h = backgroundSize.height;

    if (text) {
        text->text = messageText;
        text->alignment = TextAnchor::MiddleCenter;
    }

    Image* icon = nullptr;
    // A name with no matching child leaves icon null and keeps the full width. Only an empty name
    // takes the narrower form below.
    if (!iconName.empty()) {
        if (iconsObject)
            if (Transform* found = iconsObject->transform()->Find(Capitalize(iconName))) {
                found->gameObject()->SetActive(true);
                icon = found->gameObject()->GetComponent<Image>();
                if (icon) icon->SetEnabled(true);
            }
    } else {
        float iconWidth = 0;
        if (iconsObject && !iconsObject->transform()->children().empty())
            if (RectTransform* first = dynamic_cast<RectTransform*>(iconsObject->transform()->children().front()))
                iconWidth = first->rect().width;
        // The first child stands for the width of all icons. With a background 400 wide and an
        // icon 40 wide, 1.5 * 40 = 60 is taken off, leaving 340.
        w -= kNoIconWidthFactor * iconWidth;
        if (backgroundRect) backgroundRect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, w);
        if (textRect) {
            // Both axes shrink: a sizeDelta of 300 by 50 becomes 270 by 45.
            textRect->SetSizeDelta(textRect->sizeDelta() * kNoIconTextScale);
            textRect->SetAnchoredPosition({0, 0});
        }
    }

    // Nothing has to be restored for the dark theme, because each toast is a fresh spawn with the
    // template's colours.
    if (!darkTheme) {
        if (text) text->color = kLightText;
        if (background) background->color = kLightBackground;
        if (timer) timer->color = kLightTimer;
        if (icon) icon->color = kLightIcon;
    }

    const float time = timerInSeconds;
    if (auto* clock = message->GetComponent<ToastNotificationMessage>()) {
        clock->timerRectTransform = Ref<RectTransform>(timerRect);
        clock->messageTime = time;
        clock->leftToRight = timerDirection == TimerDirection::LeftToRight;
    } else {
        Log::Error("ToastNotification: the message template " + messagePrefab.path() + " has no ToastNotificationMessage", area);
    }
    // An untimed message has no bar, whatever the setting, since its clock never moves.
    if (timerObject) timerObject->SetActive(showTimerRender && time != 0);

    area->SetAnchoredPosition({0, 0});
    // Message and area get the same size, so placing the area's corner places the message.
    messageRect->SetSizeDelta({w, h});
    area->SetSizeDelta({w, h});

    // Offsets run from the anchor to the area's lower left corner, y upwards. For a 300 by 80
    // toast with margin (10, 20), TopLeft gives (10, -100), which puts the top edge 20 below the
    // screen area's top, and TopRight gives x = -310, which leaves 10 free on the right. Centred
    // axes ignore the margin.
    const Vector2 m = margin;
    Vector2 anchor, corner;
    switch (messageScreenPosition) {
        case MessageScreenPosition::TopLeft: anchor = {0, 1}; corner = {m.x, -h - m.y}; break;
        case MessageScreenPosition::TopCenter: anchor = {0.5f, 1}; corner = {-w / 2, -h - m.y}; break;
        case MessageScreenPosition::TopRight: anchor = {1, 1}; corner = {-w - m.x, -h - m.y}; break;
        case MessageScreenPosition::Center: anchor = {0.5f, 0.5f}; corner = {-w / 2, -h / 2}; break;
        case MessageScreenPosition::BottomLeft: anchor = {0, 0}; corner = {m.x, m.y}; break;
        case MessageScreenPosition::BottomCenter: anchor = {0.5f, 0}; corner = {-w / 2, m.y}; break;
        case MessageScreenPosition::BottomRight: anchor = {1, 0}; corner = {-w - m.x, m.y}; break;
        default:
            Log::Warning("ToastNotification: unknown messageScreenPosition " +
                             std::to_string(static_cast<int>(messageScreenPosition)) + "; placing it top right",
                         area);
            anchor = {1, 1};
            corner = {-w - m.x, -h - m.y};
            break;
    }
    // Both anchors are the same point, so the size set above stays fixed. They are set before the
    // position because the position is measured from them.
    area->SetAnchors(anchor, anchor);
    area->SetAnchoredPosition(corner);
}

void ToastNotification::Hide() {
    // Cleared even when there is no area, so the probe stops reporting the message at once.
    gShown = nullptr;
    RectTransform* area = toastNotification.get();
    if (!area) return;
    // An inactive template kept inside the area survives. What goes is switched off now, so
    // it neither shows nor ticks for the rest of the frame, and freed at its end.
    const std::vector<Transform*> children = area->children();
    // The list is a copy, so switching off and destroying children cannot disturb the loop.
    for (Transform* child : children) {
        GameObject* go = child->gameObject();
        if (!go->activeSelf()) continue;
        go->SetActive(false);
        Destroy(go);
    }
}

void ToastNotification::FixedUpdate() {
    // Only the current area fades, so two areas in one scene do not fade it twice as fast.
    RectTransform* area = toastNotification.get();
    if (!isCanvasGroup || !area || area != transform()) return;
    CanvasGroup* group = GetComponent<CanvasGroup>();
    if (!group) return;
    // The fade out wins over the fade in, so a message that expires before reaching full alpha
    // turns round from where it is.
    if (isHiding) {
        group->SetAlpha(group->alpha() - kFadeOutStep);
        if (group->alpha() < kHiddenBelow) {
            Hide();
            // Without this the area would stay in its fade out. From the next step the alpha
            // climbs back while no message is up, and Show sets it to 0 again.
            isHiding = false;
        }
    } else if (group->alpha() < 1) {
        group->SetAlpha(group->alpha() + kFadeInStep);
    }
}

void ToastNotification::OnPointerEnter(const PointerEventData&) {
    if (_stopOnOver) isStoped = true;
}

// Clears the flag without asking _stopOnOver, so switching that setting off while the pointer is
// inside cannot leave the clock frozen.
void ToastNotification::OnPointerExit(const PointerEventData&) { isStoped = false; }

// ---- one shown message

void ToastNotificationMessage::HideOnClick() {
    // A click removes the message at once, without the fade, even when the area has a CanvasGroup.
    if (ToastNotification::hideOnClick) ToastNotification::Hide();
}

void ToastNotificationMessage::Start() {
    // The same fallback as in Show, for a message whose time was not set there.
    if (messageTime <= -1) messageTime = ToastNotification::minimumMessageTime;
    RectTransform* timer = timerRectTransform.get();
    RectTransform* area = ToastNotification::toastNotification.get();
    if (!timer) return;
    const Rect areaRect = area ? area->rect() : Rect{};
    // Anchors and pivot sit at the top right, so a shorter bar keeps its right end; FixedUpdate
    // relies on this when it shifts the bar.
    timer->SetAnchors({1, 1}, {1, 1});
    timer->SetPivot({1, 1});
    timer->SetAnchoredPosition({0, 0});
    // As wide as the area and 0.07 of its height: 300 by 5.6 for an area of 300 by 80.
    timer->SetSizeDelta({areaRect.width, areaRect.height * kTimerHeightOfArea});
    // Read after the resize, so it is the full width that FixedUpdate scales down from.
    initialWidth = timer->rect().width;
}

void ToastNotificationMessage::FixedUpdate() {
    // Leaving at 0 gives an untimed message its endless life and also keeps the division below
    // from dividing by zero.
    if (ToastNotification::isStoped || messageTime == 0) return;
    // Tested before this step's time is added, so the message goes on the step after its time has
    // been passed. During a fade the branch is taken again on each step, which only repeats the
    // flag. After Hide the rest still runs safely on this object, as it is freed at the end of the
    // frame.
    if (messageTime < timeElapsed) {
        if (ToastNotification::isCanvasGroup)
            ToastNotification::isHiding = true;
        else
            ToastNotification::Hide();
    }
    timeElapsed += Time::deltaTime();
    RectTransform* timer = timerRectTransform.get();
    if (!timer) return;
    // Halfway through 3 s, at 1.5, a bar 300 wide is down to 150; with leftToRight false it is
    // then moved by 150 - 300 = -150. The clamp holds the width at 0 while an expired message is
    // still fading.
    const float width = std::clamp(1 - timeElapsed / messageTime, 0.0f, 1.0f) * initialWidth;
    timer->SetSizeDelta({width, timer->sizeDelta().y});
    // With the pivot on the right end the bar loses length from the left; moving it keeps its
    // left end instead.
    if (!leftToRight) timer->SetAnchoredPosition({width - initialWidth, timer->anchoredPosition().y});
}

}  // namespace nw
