#pragma once
// The loop machine of the password level. Its four-digit code (digits 0 to 8) is drawn afresh
// each time the component is switched on; the reception's paper types it out on the guide
// paper, the keypad collects key presses, and the right code swaps the running machine for the
// stopped one and fires EffectStopEvent. The level's mission check reads isMachineStop.
#include <string>
#include <vector>

#include "engine/events/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace nw {

class LoopMachineEffect : public Component {
public:
    Ref<GameObject> stopMachine;         // the stopped look, shown on success
    Ref<GameObject> runningMachine;      // the running look with its effects
    Ref<GameObject> panelPasswordEnter;  // the keypad
    Ref<Text> machienPassword;           // what has been typed (the entry itself when authored)
    std::vector<int> randomNumbers{0, 0, 0, 0};  // the code, one digit per entry
    EventList EffectStopEvent;
    bool isPasswordGiven = false;
    bool isMachineStop = false;

    void OnEnable() override;

    void Open_Paswword_Paper();
    void OpenPasswordPanel();
    void KeyboardBtn(int btnid);
    void CheckPassword();

    // The entry: the keypad display's text, or a text of our own when there is no display.
    std::string typed() const { return machienPassword ? machienPassword->text : typed_; }
    // The code as the paper writes it: the digits together, in order.
    std::string CodeText() const;

private:
    void SetTyped(std::string text);
    std::string typed_;
};

}  // namespace nw
