#pragma once
// Short messages to the player ("Torch On", "Password incorrect", an item picked up): one at a
// time in a box near a screen edge, with an optional icon and a thin timer bar that runs down,
// fading in when shown and out when its time is over.
//
// ToastNotification is both the toast area of a scene (an interface object, optionally with a
// CanvasGroup for the fades) with its authored settings, and the static entry point any code
// calls without a reference: ToastNotification::Show("Torch On"). Its settings are copied into
// the shared state below when the area is created; code may change the shared state at run
// time and it takes effect at the next Show. The clock and the fades run on physics steps, so
// they stop while the game-time scale is 0.
//
// The message template (content/templates/toast_message.json) is an interface object with the
// children "Text", "Background" (its size is the message's), "Icons" (one disabled image per
// icon, named by the capitalised icon name) and "Timer" (the bar), and a
// ToastNotificationMessage component; a button on it bound to HideOnClick closes the message.
#include <cstdint>
#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneLoader.h"

namespace nw {

class RectTransform;

enum class MessageScreenPosition : int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Center = 3,
    BottomLeft = 4,
    BottomCenter = 5,
    BottomRight = 6,
};

enum class TimerDirection : int32_t {
    LeftToRight = 0,
    RightToLeft = 1,
};

class ToastNotification : public Component {
public:
    // ---- authored settings of the toast area
    AssetRef<ObjectTemplate> _messagePrefab;
    bool _showTimerRender = true;
    bool _darkTheme = true;          // false applies the light theme over the template's colours
    float _minimumMessageTime = 3;   // seconds, when no time is given
    Vector2 _margin{20, 20};         // from the screen edges, interface units
    bool _stopOnOver = true;         // the clock pauses while the pointer is over the area
    bool _hideOnClick = true;
    MessageScreenPosition _messageScreenPosition = MessageScreenPosition::TopRight;
    TimerDirection _timerDirection = TimerDirection::LeftToRight;

    // ---- shared state (one set for the whole program)
    static AssetRef<ObjectTemplate> messagePrefab;
    static Ref<RectTransform> toastNotification;  // the toast area of the last created component
    static bool showTimerRender;
    static bool darkTheme;
    static bool hideOnClick;
    static float minimumMessageTime;
    static Vector2 margin;
    static MessageScreenPosition messageScreenPosition;
    static TimerDirection timerDirection;
    static bool isStoped;       // the pointer is over the toast area
    static bool isHiding;       // the shown message is fading out
    static bool isCanvasGroup;  // the area has a CanvasGroup, so fades are used

    // ---- showing
    static void Show(const std::string& messageText);
    static void Show(const std::string& messageText, float timerInSeconds);
    static void Show(const std::string& messageText, const std::string& iconName);
    // An empty iconName: no icon. timerInSeconds <= -1: minimumMessageTime; 0: stays until
    // removed.
    static void Show(const std::string& messageText, float timerInSeconds, const std::string& iconName);
    // Removes every shown message at once (no fade).
    static void Hide();

    // First character upper case, the rest lower case ("SUCCESS" -> "Success").
    static std::string Capitalize(const std::string& text);

    // The text of the message on screen now; empty when there is none.
    static std::string CurrentText();
    // Back to the state of a program that has just started (the engine calls it when it
    // starts a new run).
    static void ResetSharedState();

    // ---- the shared state read and written as properties of the component (reflection)
    template <class V, V* Shared>
    V SharedGet() const { return *Shared; }
    template <class V, V* Shared>
    void SharedSet(V value) { *Shared = value; }

    // ---- lifecycle
    void Awake() override;
    void FixedUpdate() override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
};

class ToastNotificationMessage : public Component {
public:
    float messageTime = 0;  // seconds; 0 means no time limit
    Ref<RectTransform> timerRectTransform;
    bool leftToRight = true;
    float initialWidth = 0;
    float timeElapsed = 0;

    // Bound to the message's button: Hide() when hideOnClick. It touches only the shared
    // state; it is a member so that an authored button can bind it.
    void HideOnClick();

    void Start() override;
    void FixedUpdate() override;
};

}  // namespace nw
