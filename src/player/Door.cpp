#include "src/player/Door.h"

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_COMPONENT(Door, Component) {
    t.Field("trig", &Door::trig);
    t.Field("open", &Door::open);
    t.Field("smooth", &Door::smooth);
    t.Field("DoorOpenAngle", &Door::DoorOpenAngle);
    t.Field("defaulRot", &Door::defaulRot);
    t.Field("openRot", &Door::openRot);
    t.Field("txt", &Door::txt);
    t.Method("Toggle", &Door::Toggle);
}

namespace {
bool IsPlayer(Collider* other) { return other && other->gameObject()->CompareTag("Player"); }
}  // namespace

void Door::Start() {
    defaulRot = transform()->eulerAngles();
    openRot = {defaulRot.x, defaulRot.y + DoorOpenAngle, defaulRot.z};
}

void Door::Update() {
    // The turn is blended as a rotation, not as three angles: read back, an angle below zero
    // wraps to near 360 and a per-angle blend would tumble the door about every axis.
    const Quaternion target = Quaternion::Euler(open ? openRot : defaulRot);
    transform()->SetRotation(Quaternion::Slerp(transform()->rotation(), target, Mathf::Clamp01(Time::deltaTime() * smooth)));
    if (Input::GetKeyDown(KeyCode::E)) Toggle();
    if (trig)
        if (Text* prompt = txt.get()) {
            // A touch screen has no E key: the prompt only says what the hand button will do.
            const bool touch = Input::state().touchInUse();
            prompt->text = open ? (touch ? "Close" : "Close E") : (touch ? "Open" : "Open E");
        }
}

void Door::Toggle() {
    // E is both this door's key and the interaction shortcut: one press turns it once.
    if (!trig || toggledFrame_ == Time::frameCount()) return;
    toggledFrame_ = Time::frameCount();
    open = !open;
}

Door* Door::Of(GameObject* hit) {
    if (!hit) return nullptr;
    if (Door* d = hit->GetComponent<Door>()) return d;
    Transform* parent = hit->transform()->parent();
    return parent ? parent->gameObject()->GetComponent<Door>() : nullptr;
}

void Door::OnTriggerEnter(Collider* other) {
    if (IsPlayer(other)) trig = true;
}

void Door::OnTriggerExit(Collider* other) {
    if (!IsPlayer(other)) return;
    if (Text* prompt = txt.get()) prompt->text = " ";
    trig = false;
}

}  // namespace nw
