#pragma once
// A demonstration driver of the toasts, for trying the template and its settings by hand; the
// game's own scenes do not use it. V shows a 10 s message, Z hides it; the buttons show one
// sample of each form, and "custom" shows the message given in its fields.
#include <string>

#include "engine/scene/Component.h"

namespace nw {

class ShowCase : public Component {
public:
    // The custom message of Btn_ShowCustom.
    std::string messageText = "Custom message";
    float messageTime = -1;  // -1: the minimum time
    std::string iconName;

    void Update() override;

    void Btn_ShowSuccess();          // "success" icon, 3 s
    void Btn_ShowWithoutIcon();      // minimum time, no icon
    void Btn_ShowUntimedInfo();      // no time limit, "info" icon
    void Btn_ShowInCenter();         // placed in the centre from now on
    void Btn_ShowBottomRightDark();  // bottom right in the dark theme from now on
    void Btn_ShowCustom();           // messageText for messageTime with iconName
    // Shows the custom message at the given MessageScreenPosition value (0..6).
    void Btn_ShowAt(int position);
    void Btn_LoadShowCase();
    void Btn_LoadCustomMessages();
};

}  // namespace nw
