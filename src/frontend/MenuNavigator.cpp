/*
 * Routes keyboard and gamepad presses to the controls of whichever menu panel was enabled last.
 * Enabling a navigator pushes it on a shared list and disabling removes it, and Update acts just
 * for the one at the end, so closing a panel hands the keys back to the one below. Move changes
 * the focus, Adjust and Activate act on the focused object according to the component it carries,
 * and ShowFrame mirrors focus_ and keyboard_ in the "Focus" children.
 */
#include "src/frontend/MenuNavigator.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "src/frontend/PcSettings.h"

namespace nw {

NW_REGISTER_COMPONENT(MenuNavigator, Component) {
    t.Field("items", &MenuNavigator::items);
    t.Field("onBack", &MenuNavigator::onBack);
    t.Field("sliderStep", &MenuNavigator::sliderStep);
    t.Method("Back", &MenuNavigator::Back);
}

namespace {
// The navigators showing, oldest first; the last one takes the keys.
std::vector<MenuNavigator*>& Open() {
    static std::vector<MenuNavigator*> open;
    return open;
}
bool Down(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys)
        if (Input::GetKeyDown(k)) return true;
    return false;
}
}  // namespace

GameObject* MenuNavigator::focused() const {
    if (focus_ < 0 || static_cast<size_t>(focus_) >= items.size()) return nullptr;
    return items[static_cast<size_t>(focus_)].get();
}

bool MenuNavigator::isTop() const { return !Open().empty() && Open().back() == this; }

void MenuNavigator::OnEnable() {
    Open().push_back(this);
    keyboard_ = false;
    // From -1 a step of +1 starts the search at item 0. Move also turns keyboard_ on, so it is
    // cleared again afterwards and the frame redrawn hidden.
    focus_ = -1;
    Move(+1);  // the first control that shows
    keyboard_ = false;
    ShowFrame();
}

void MenuNavigator::OnDisable() {
    auto& open = Open();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    keyboard_ = false;
    ShowFrame();
}

void MenuNavigator::Move(int direction) {
    const int n = static_cast<int>(items.size());
    for (int step = 1; step <= n; ++step) {
        // Adding n keeps the index from going negative: with four items and focus 0, direction -1
        // gives (-1 + 4) % 4 = 3. If no item is active the focus stays, and an empty list never
        // reaches the modulo.
        const int i = ((focus_ + direction * step) % n + n) % n;
        GameObject* go = items[static_cast<size_t>(i)].get();
        if (go && go->activeInHierarchy()) {
            focus_ = i;
            break;
        }
    }
    keyboard_ = true;
    ShowFrame();
}

void MenuNavigator::Adjust(int direction) {
    GameObject* go = focused();
    if (!go) return;
    if (Slider* s = go->GetComponent<Slider>()) {
        // A step of 0.05 moves a 0..10 slider by 0.5.
        s->SetValue(s->value() + static_cast<float>(direction) * sliderStep * (s->maxValue() - s->minValue()));
    } else if (PcOptionRow* row = go->GetComponent<PcOptionRow>()) {
        direction > 0 ? row->Next() : row->Previous();
    }
}

void MenuNavigator::Activate() {
    GameObject* go = focused();
    if (!go) return;
    if (Button* b = go->GetComponent<Button>())
        b->Click();
    else if (PcOptionRow* row = go->GetComponent<PcOptionRow>())
        row->Next();
    else if (KeyBindRow* key = go->GetComponent<KeyBindRow>())
        key->Listen();
}

void MenuNavigator::Back() { onBack.Invoke(); }

void MenuNavigator::ShowFrame() {
    GameObject* current = focused();
    for (size_t i = 0; i < items.size(); ++i) {
        GameObject* go = items[i].get();
        if (!go) continue;
        for (Transform* child : go->transform()->children())
            if (child->gameObject()->name() == "Focus") child->gameObject()->SetActive(keyboard_ && go == current);
    }
}

void MenuNavigator::Update() {
    // While a key row is waiting, the press belongs to it and must not also move the focus.
    if (!isTop() || KeyBindRow::AnyListening()) return;
    const float stick = Input::GetAxisRaw("Vertical");
    int stickMove = 0;
    // Reacts once per push: the stick must have been inside 0.6 on the previous reading. Going
    // from 0 to 0.8 moves up one item, and holding 0.8 moves no further.
    if (std::fabs(stick) > 0.6f && std::fabs(stickLatch_) < 0.6f) stickMove = stick > 0 ? -1 : +1;
    stickLatch_ = stick;
    // W and S also reach "Vertical"; count them once, through their keys.
    if (Down({KeyCode::UpArrow, KeyCode::W})) {
        Move(-1);
    } else if (Down({KeyCode::DownArrow, KeyCode::S, KeyCode::Tab})) {
        Move(+1);
    } else if (stickMove != 0 && !Input::GetKey(KeyCode::W) && !Input::GetKey(KeyCode::S) &&
               !Input::GetKey(KeyCode::UpArrow) && !Input::GetKey(KeyCode::DownArrow)) {
        Move(stickMove);
    } else if (Down({KeyCode::LeftArrow, KeyCode::A})) {
        keyboard_ = true;
        Adjust(-1);
    } else if (Down({KeyCode::RightArrow, KeyCode::D})) {
        keyboard_ = true;
        Adjust(+1);
    } else if (Down({KeyCode::Return, KeyCode::KeypadEnter, KeyCode::Space, KeyCode::JoystickButton0})) {
        keyboard_ = true;
        Activate();
    } else if (Down({KeyCode::Escape, KeyCode::Backspace, KeyCode::JoystickButton1})) {
        Back();
        return;
    }
}

}  // namespace nw
