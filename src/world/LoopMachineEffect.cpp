/*
 * Holds the state behind a keypad puzzle: OnEnable draws the digits, CodeText joins them for the
 * paper, and CheckPassword compares them one by one with the entry. Asking for the paper sets
 * isPasswordGiven, and OpenPasswordPanel shows the panel only once that is set. Key presses go out
 * through SetTyped and come back through typed(), so a display's text, where there is one, is what
 * gets checked. Absent managers and objects are skipped quietly.
 */
#include "src/world/LoopMachineEffect.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/reflect/Register.h"
#include "src/audio/SoundManager.h"
#include "src/game/GameManager.h"
#include "src/ui/ToastNotification.h"

namespace nw {

NW_REGISTER_COMPONENT(LoopMachineEffect, Component) {
    t.Field("stopMachine", &LoopMachineEffect::stopMachine);
    t.Field("runningMachine", &LoopMachineEffect::runningMachine);
    t.Field("panelPasswordEnter", &LoopMachineEffect::panelPasswordEnter);
    t.Field("machienPassword", &LoopMachineEffect::machienPassword);
    t.Field("randomNumbers", &LoopMachineEffect::randomNumbers);
    t.Field("EffectStopEvent", &LoopMachineEffect::EffectStopEvent);
    t.Field("isPasswordGiven", &LoopMachineEffect::isPasswordGiven);
    t.Field("isMachineStop", &LoopMachineEffect::isMachineStop);
    t.Method("Open_Paswword_Paper", &LoopMachineEffect::Open_Paswword_Paper);
    t.Method("OpenPasswordPanel", &LoopMachineEffect::OpenPasswordPanel);
    t.Method("KeyboardBtn", &LoopMachineEffect::KeyboardBtn);
    t.Method("CheckPassword", &LoopMachineEffect::CheckPassword);
}

namespace {
void Play(SoundName name) {
    if (SoundManager* s = SoundManager::instance.get()) s->Sound_Play_Once(name);
}

GamepalyManager* GamePlay() {
    GameManager* hub = GameManager::Instance.get();
    return hub ? hub->gamePlay.get() : nullptr;
}

// The bytes from '\t' to '\r' are tab, the line breaks, vertical tab and form feed.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The entry split into characters (UTF-8 sequences), so a typed "é" is one wrong character.
std::vector<std::string> Characters(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: "é" starts with 0xC3, and 0xC3 >> 5 is 6, so it takes
        // two bytes. A stray continuation byte counts as one, so the loop still advances.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + n > s.size()) n = s.size() - i;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}
}  // namespace

void LoopMachineEffect::OnEnable() {
    // Redraws the values in place, so the list keeps its length; CheckPassword needs at least
    // four.
    for (int& digit : randomNumbers) digit = Random::Range(0, 9);
}

std::string LoopMachineEffect::CodeText() const {
    std::string code;
    for (int d : randomNumbers) code += std::to_string(d);
    return code;
}

void LoopMachineEffect::SetTyped(std::string text) {
    typed_ = std::move(text);
    if (machienPassword) machienPassword->text = typed_;
}

void LoopMachineEffect::Open_Paswword_Paper() {
    const std::string text = "Loop Machine Password is:\n " + CodeText();
    // Set before the manager is looked up, so the panel opens later even if no paper could be
    // shown.
    isPasswordGiven = true;
    GamepalyManager* gp = GamePlay();
    if (!gp) return;
    // The callback may run after this component is gone, so it holds a Ref and tests it instead of
    // using this.
    Ref<LoopMachineEffect> self(this);
    gp->ShowPaperDeatil(text, 3, [self] {
        LoopMachineEffect* m = self.get();
        if (!m) return;
        m->Invoke("HidePaper", 3.0f, [] {
            if (GamepalyManager* g = GamePlay())
                if (g->guidePaper) g->guidePaper->SetActive(false);
        });
    });
}

void LoopMachineEffect::OpenPasswordPanel() {
    SetTyped("");
    if (isPasswordGiven) {
        if (panelPasswordEnter) panelPasswordEnter->SetActive(true);
    } else {
        ToastNotification::Show("Search reception to find password");
    }
}

void LoopMachineEffect::KeyboardBtn(int btnid) {
    Play(SoundName::EnterPassword);
    // Nothing limits the length here: a fifth key is kept, and CheckPassword turns the entry down.
    SetTyped(typed() + std::to_string(btnid));
}

void LoopMachineEffect::CheckPassword() {
    const std::string text = typed();
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && IsSpace(static_cast<unsigned char>(text[e - 1]))) --e;
    // Counted in characters, not bytes: "12é4" has five bytes but four characters, so it passes
    // the length check and fails as a wrong code.
    const std::vector<std::string> entry = Characters(text.substr(b, e - b));
    if (entry.empty()) {
        ToastNotification::Show("Please enter a 4-digit code");
        Play(SoundName::WrongPasword);
        return;
    }
    if (entry.size() != 4 || randomNumbers.size() < 4) {
        ToastNotification::Show("Please enter exactly 4 digits");
        Play(SoundName::WrongPasword);
        return;
    }
    for (size_t i = 0; i < 4; ++i) {
        const std::string& c = entry[i];
        const bool digit = c.size() == 1 && c[0] >= '0' && c[0] <= '9';
        if (!digit || c[0] - '0' != randomNumbers[i]) {
            ToastNotification::Show("Password incorrect");
            Log::Info("Expected: " + std::to_string(randomNumbers[i]) + ", Got: " + c, this);
            return;
        }
    }
    Play(SoundName::AccessGiven);
    if (runningMachine) runningMachine->SetActive(false);
    if (stopMachine) stopMachine->SetActive(true);
    if (panelPasswordEnter) panelPasswordEnter->SetActive(false);
    // Set before the event fires, so listeners already see the machine as stopped.
    isMachineStop = true;
    // A listener may destroy this component, so the Ref is tested once the event returns.
    Ref<LoopMachineEffect> self(this);
    EffectStopEvent.Invoke();
    if (!self) return;
    ToastNotification::Show("Password correct! Machine Stopped");
}

}  // namespace nw
