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
}

namespace {
bool IsPlayer(Collider* other) { return other && other->gameObject()->CompareTag("Player"); }
}  // namespace

void Door::Start() {
    defaulRot = transform()->eulerAngles();
    openRot = {defaulRot.x, defaulRot.y + DoorOpenAngle, defaulRot.z};
}

void Door::Update() {
    // The angles are blended as plain 3-vectors.
    const Vector3 target = open ? openRot : defaulRot;
    transform()->SetEulerAngles(
        Vector3::Slerp(transform()->eulerAngles(), target, Mathf::Clamp01(Time::deltaTime() * smooth)));
    if (Input::GetKeyDown(KeyCode::E) && trig) open = !open;
    if (trig)
        if (Text* prompt = txt.get()) prompt->text = open ? "Close E" : "Open E";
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
