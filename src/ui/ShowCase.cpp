/*
 * The handlers drive the toasts through static calls, so no reference to a toast area is needed,
 * and without an area Show does nothing. Position and theme are shared settings that Show reads
 * while laying out the message, so they are written before the call. They hold for later messages
 * until something writes them again, such as the next toast area to awake.
 */
#include "src/ui/ShowCase.h"

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/reflect/Register.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"
#include "src/ui/ToastNotification.h"

namespace nw {

NW_REGISTER_COMPONENT(ShowCase, Component) {
    t.Field("messageText", &ShowCase::messageText);
    t.Field("messageTime", &ShowCase::messageTime);
    t.Field("iconName", &ShowCase::iconName);
    t.Method("Btn_ShowSuccess", &ShowCase::Btn_ShowSuccess);
    t.Method("Btn_ShowWithoutIcon", &ShowCase::Btn_ShowWithoutIcon);
    t.Method("Btn_ShowUntimedInfo", &ShowCase::Btn_ShowUntimedInfo);
    t.Method("Btn_ShowInCenter", &ShowCase::Btn_ShowInCenter);
    t.Method("Btn_ShowBottomRightDark", &ShowCase::Btn_ShowBottomRightDark);
    t.Method("Btn_ShowCustom", &ShowCase::Btn_ShowCustom);
    t.Method("Btn_ShowAt", &ShowCase::Btn_ShowAt);
    t.Method("Btn_LoadShowCase", &ShowCase::Btn_LoadShowCase);
    t.Method("Btn_LoadCustomMessages", &ShowCase::Btn_LoadCustomMessages);
}

void ShowCase::Update() {
    // Show is tested before Hide, so pressing both keys in one frame leaves no message.
    if (Input::GetKeyDown(KeyCode::V)) ToastNotification::Show("This message stays for 10 seconds", 10.0f);
    if (Input::GetKeyDown(KeyCode::Z)) ToastNotification::Hide();
}

void ShowCase::Btn_ShowSuccess() { ToastNotification::Show("Saved!", 3.0f, "success"); }
void ShowCase::Btn_ShowWithoutIcon() { ToastNotification::Show("A message without an icon"); }
// A time of 0 stops the message's clock from running at all, so closing it by a tap depends on
// hideOnClick.
void ShowCase::Btn_ShowUntimedInfo() { ToastNotification::Show("Tap to close", 0.0f, "info"); }

void ShowCase::Btn_ShowInCenter() {
    ToastNotification::messageScreenPosition = MessageScreenPosition::Center;
    ToastNotification::Show("In the centre", "info");
}

void ShowCase::Btn_ShowBottomRightDark() {
    ToastNotification::messageScreenPosition = MessageScreenPosition::BottomRight;
    // Dark means that Show leaves the template's own colours untouched.
    ToastNotification::darkTheme = true;
    ToastNotification::Show("Bottom right, dark", "warning");
}

void ShowCase::Btn_ShowCustom() { ToastNotification::Show(messageText, messageTime, iconName); }

void ShowCase::Btn_ShowAt(int position) {
    // Tested before the cast, so a value such as 7 never reaches the shared setting; the toast on
    // screen and the earlier position stay as they were.
    if (position < 0 || position > static_cast<int>(MessageScreenPosition::BottomRight)) {
        Log::Warning("ShowCase: no screen position " + std::to_string(position) + " (0..6)", this);
        return;
    }
    ToastNotification::messageScreenPosition = static_cast<MessageScreenPosition>(position);
    Btn_ShowCustom();
}

void ShowCase::Btn_LoadShowCase() {
    if (Engine* e = Engine::CurrentOrNull()) e->scenes().LoadScene("ShowCase");
}

void ShowCase::Btn_LoadCustomMessages() {
    if (Engine* e = Engine::CurrentOrNull()) e->scenes().LoadScene("CustomMessages");
}

}  // namespace nw
