#pragma once
// Small companions of the cutscenes: an object whose switching on and off fires authored events
// (driven by a cutscene's activation track), the game-time commands that cutscene signals call,
// and the player trigger volume that starts the hospital entry.
#include "engine/events/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace nw {

// Fires startEvent when its object comes on, endEvent 0.2 s (game time) after it goes off.
class CutSceneEvent : public Component {
public:
    EventList startEvent;
    EventList endEvent;

    void OnEnable() override;
    void OnDisable() override;
};

// Game-time commands for cutscene signals.
class CutSceneSignel : public Component {
public:
    Ref<GameObject> pausepanel;  // shown while time is frozen

    void FreezTime();
    void Unfreeztime();
    void SetTimescale(float timescale);
    void TapToContinue(GameObject* activePanel);
};

// An authored label of what a trigger volume is for; nothing reads it.
enum class PlayerTriggerType : int32_t {
    HospitalEnter = 0,
    PlayDoctorCutScene = 1,
    StopLoopMachine = 2,
    Fog = 3,
};

// A trigger volume that fires events when an object tagged "Player" enters or leaves it.
class TriggerNotifer : public Component {
public:
    bool deactiveOntrigger = false;
    bool destroyOntrigger = false;
    PlayerTriggerType type = PlayerTriggerType::HospitalEnter;
    EventList triggerEvent;
    EventList ExitEvent;

    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    // Cutscene mode on, the hospital entry started and looping.
    void Evnet_Play_Enter();
};

}  // namespace nw
