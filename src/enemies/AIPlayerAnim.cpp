/*
 * Plays a short sequence: enabling shows the figure and fires the Scream trigger, EventAnim starts
 * the particles and the shrink, and DelayOffPar ends it. EventAnim has to be called from outside,
 * as nothing here leads from the scream to it.
 */
#include "src/enemies/AIPlayerAnim.h"

#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"

namespace nw {

NW_REGISTER_COMPONENT(AIPlayerAnim, Component) {
    t.Field("scaleAnimtime", &AIPlayerAnim::scaleAnimtime);
    t.Field("player", &AIPlayerAnim::player);
    t.Field("animator", &AIPlayerAnim::animator);
    t.Field("flickerParticlas", &AIPlayerAnim::flickerParticlas);
    t.Field("test", &AIPlayerAnim::test);
    t.Method("EventAnim", &AIPlayerAnim::EventAnim);
    t.Method("DelayOffPar", &AIPlayerAnim::DelayOffPar);
}

void AIPlayerAnim::OnEnable() {
    if (player) player->SetActive(true);
    if (animator) animator->SetTrigger("Scream");
}

void AIPlayerAnim::EventAnim() {
    if (flickerParticlas) flickerParticlas->SetActive(true);
    if (!player) {
        // Without a figure there is nothing to shrink, so the closing delay starts at once.
        Invoke("DelayOffPar", 1.5f, [this] { DelayOffPar(); });
        return;
    }
    // The tween is bound to the figure; the figure may outlive this component, so the
    // completion checks that it is still here.
    Tweens::Scale(player->transform(), Vector3::zero(), scaleAnimtime)
        ->SetEase(Ease::Linear)
        ->OnComplete([self = Ref<AIPlayerAnim>(this)] {
            // The delay begins only when the shrink is complete: with scaleAnimtime 2, the object
            // goes off about 3.5 seconds after EventAnim.
            if (AIPlayerAnim* me = self.get()) me->Invoke("DelayOffPar", 1.5f, [me] { me->DelayOffPar(); });
        });
}

void AIPlayerAnim::DelayOffPar() { gameObject()->SetActive(false); }

}  // namespace nw
