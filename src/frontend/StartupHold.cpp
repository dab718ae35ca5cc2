/*
 * Waits holdTime seconds from the component's start, then asks the current engine to load the
 * scene at buildIndex, or does nothing if there is no engine.
 */
#include "src/frontend/StartupHold.h"

#include "engine/reflect/Register.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"

namespace nw {

NW_REGISTER_COMPONENT(StartupHold, Component) {
    t.Field("holdTime", &StartupHold::holdTime);
    t.Field("buildIndex", &StartupHold::buildIndex);
    t.Method("LoadNext", &StartupHold::LoadNext);
}

void StartupHold::Start() { Invoke("LoadNext", holdTime, [this] { LoadNext(); }); }

void StartupHold::LoadNext() {
    if (Engine* e = Engine::CurrentOrNull()) e->scenes().LoadScene(buildIndex);
}

}  // namespace nw
