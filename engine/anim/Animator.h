#pragma once
// The animation state machine of one object: runs an AnimatorController's layers, blends their
// poses onto the rig's bones, delivers animation events and runs the humanoid IK pass.
//
// Each frame, in the engine's animation pass (after tweens, before LateUpdate), every enabled
// Animator on an active object advances by Time::deltaTime() (unscaled time with
// updateMode UnscaledTime) times `speed`, in creation order:
//   1. each layer advances its state (and the one it fades into); a finished fade settles;
//      if not fading, the first transition whose conditions hold fires (Any State ones
//      first), consuming the triggers it tested;
//   2. the layers' poses are blended (higher layers override the bones they animate) and
//      written to the bones;
//   3. for each layer with its IK pass on, OnAnimatorIK(layer) is called on the started,
//      enabled components of this object that define it; then the IK goals are solved;
//   4. the animation events crossed this frame are delivered.
// Play and CrossFade act at once on the layer's state; the pose follows in the next pass.
// An Animator without a (valid) controller has no states and every call is a harmless no-op.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/HumanBones.h"
#include "engine/anim/Rig.h"
#include "engine/events/Event.h"
#include "engine/scene/Component.h"

namespace nw {

enum class AnimatorUpdateMode { Normal, UnscaledTime };

// What a layer is playing.
struct AnimatorStateInfo {
    std::string name;  // empty when there is no state
    int nameHash = 0;
    int fullPathHash = 0;
    float normalizedTime = 0;  // 0..1 over one pass; counts on past 1 (loops and finished states)
    float length = 0;          // seconds of one pass
    float speed = 1;
    bool loop = false;
    bool IsName(std::string_view n) const { return !name.empty() && name == n; }
};

class Animator : public Component {
public:
    // ---- authored
    AssetRef<AnimatorController> controller() const { return controller_; }
    // Restarts every layer at its default state and parameters at their defaults.
    void SetController(const AssetRef<AnimatorController>& c);
    // The rig whose bones are driven; when unset, the controller's rig. Bones named by clips
    // but missing from the rig are looked up among this object's descendants.
    AssetRef<RigDefinition> rig() const { return rig_; }
    void SetRig(const AssetRef<RigDefinition>& r);
    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool fireEvents = true;
    // Off: disabling the animator (or its object) and enabling it again restarts its states and
    // parameters, as a freshly spawned one.
    bool keepStateOnDisable = false;

    // ---- parameters (by name; an unknown name or a wrong type warns once per name)
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;  // a trigger reads as set or not
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    bool HasParameter(const std::string& name) const;

    // ---- states
    // Jumps to a state (normalizedTime < 0: from the start), ending any fade. layer -1 is 0.
    void Play(const std::string& stateName);
    void Play(const std::string& stateName, int layer, float normalizedTime = -1.0f);
    // Fades into a state over `fixedDuration` seconds (0: at once), starting it at
    // normalizedTimeOffset. Fading into the state already being faded into changes nothing;
    // an ongoing fade is frozen where it is and faded out from.
    void CrossFade(const std::string& stateName, float fixedDuration, int layer = -1, float normalizedTimeOffset = 0.0f);
    void CrossFadeInFixedTime(const std::string& stateName, float fixedDuration, int layer = -1,
                              float normalizedTimeOffset = 0.0f) {
        CrossFade(stateName, fixedDuration, layer, normalizedTimeOffset);
    }
    bool HasState(int layer, const std::string& stateName) const;
    bool HasState(int layer, int stateHash) const;
    static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetCurrentState(int layer) const { return GetCurrentAnimatorStateInfo(layer); }
    // The state being faded into (empty name when not fading).
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // How far the fade has gone, 0..1 (0 when not fading): the destination's blend weight.
    float GetTransitionWeight(int layer) const;
    int layerCount() const;
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(const std::string& layerName) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    // ---- humanoid IK (goals keep what was set until changed; a goal whose position or
    // rotation was never set follows the animation)
    void SetIKPosition(AvatarIKGoal goal, Vector3 position);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotation(AvatarIKGoal goal, Quaternion rotation);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    Vector3 GetIKPosition(AvatarIKGoal goal) const;
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    Quaternion GetIKRotation(AvatarIKGoal goal) const;
    float GetIKRotationWeight(AvatarIKGoal goal) const;
    void SetLookAtPosition(Vector3 position);
    // weight: overall; body: how much the chest and spine turn; head; eyes (no eye bones:
    // unused); clamp: 0 lets the head turn freely, 1 not at all.
    void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                         float clampWeight = 0.5f);
    bool isHuman() const;

    // ---- bones
    Transform* GetBoneTransform(HumanBodyBones bone);
    // A bone of the rig (or a descendant) by name; null when there is none.
    Transform* FindBone(std::string_view boneName);
    // Binds the bones again (after game code rebuilt the hierarchy) and restarts the states.
    void Rebind();

    // ---- events
    // Raised for every animation event, before it is sent to the object's components.
    Event<const AnimationEvent&> onAnimationEvent;

    // One step of this animator by `deltaTime` seconds (before `speed`). The animation pass
    // calls it; tools and benchmarks may too.
    void Evaluate(float deltaTime);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Slot {
        int state = -1;
        float normalized = 0;
        float previous = 0;
        bool fresh = true;  // events at its start point have not fired yet
    };
    struct LayerRuntime {
        Slot current, next;
        bool fading = false;
        bool fromSnapshot = false;  // fading out of a frozen pose rather than a playing state
        float fadeElapsed = 0, fadeDuration = 0;
        float weight = 1;
        std::vector<std::vector<int>> bindings;  // per state: track -> bone
        std::vector<BoneLocal> output, snapshot, scratch;
        std::vector<uint8_t> outputMask, snapshotMask, scratchMask;
    };
    struct Goal {
        Vector3 position;
        Quaternion rotation;
        float positionWeight = 0, rotationWeight = 0;
        bool positionSet = false, rotationSet = false;
    };
    struct ParamValue {
        float f = 0;
        int i = 0;
        bool b = false;
    };

    AssetRef<AnimatorController> controller_;
    AssetRef<RigDefinition> rig_;
    RigInstance bones_;
    bool bound_ = false;
    bool awake_ = false;
    bool wasEnabled_ = false;
    std::vector<ParamValue> params_;
    std::vector<LayerRuntime> layers_;
    std::vector<BoneLocal> pose_;
    std::array<Goal, kIKGoalCount> goals_{};
    Vector3 lookAtPosition_;
    bool lookAtSet_ = false;
    float lookAtWeight_ = 0, lookAtBody_ = 0, lookAtHead_ = 1, lookAtClamp_ = 0.5f;
    std::vector<AnimationEvent> pending_;
    mutable std::unordered_set<std::string> warned_;
    std::unordered_set<std::string> eventWarned_;

    const AnimatorController* ctl() const { return controller_.get(); }
    void EnsureBound();
    void ResetStates();
    int LayerIndex(int layer, const char* what) const;
    // Index of a parameter of that type (a trigger also passes when orTrigger), or -1 with a warning.
    int Param(const std::string& name, AnimatorParameterType type, const char* what, bool orTrigger = false) const;
    void WarnOnce(const std::string& key, const std::string& text) const;
    AnimatorStateInfo InfoOf(const AnimatorLayerDef& layer, const Slot& slot) const;
    void StartFade(int layer, int state, float seconds, float offset, bool freeze);
    void Advance(int layerIndex, float dt);
    void AdvanceSlot(const AnimatorLayerDef& def, int layerIndex, Slot& slot, float dt);
    bool ConditionsHold(const AnimatorTransitionDef& t) const;
    bool ExitTimeReached(const AnimatorTransitionDef& t, const AnimatorStateDef& s, const Slot& slot) const;
    void ConsumeTriggers(const AnimatorTransitionDef& t);
    void TryTransitions(int layerIndex);
    void SampleLayer(int layerIndex);
    void SampleSlot(const AnimatorLayerDef& def, LayerRuntime& rt, const Slot& slot, BoneLocal* out, uint8_t* mask) const;
    void SolveIK();
};

}  // namespace nw
