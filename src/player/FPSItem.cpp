/*
 * Turns an item's JSON into an FPSItem by way of field tables that are registered during static
 * initialization. LoadFile, which is registered as the loader for FPSItem assets, passes the JSON
 * on to Parse. Parse settles the display name first, lets the record loader fill the remaining
 * fields from the tables, and then checks the values that have to be above zero. The nested poses,
 * attacks and events have tables of their own.
 */
#include "src/player/FPSItem.h"

#include <filesystem>

#include "engine/io/Json.h"
#include "engine/io/Paths.h"

namespace nw {

namespace {

// Registered under their own names: the item file writes them as plain records.
[[maybe_unused]] const bool kRecordAnimationEvent = RegisterRecordType<FPSItem::AnimationEvent>("AnimationEvent", +[](TypeBuilder<FPSItem::AnimationEvent>& t) {
    t.Field("EventMessage", &FPSItem::AnimationEvent::EventMessage);
    t.Field("EventPosition", &FPSItem::AnimationEvent::EventPosition);
});

[[maybe_unused]] const bool kRecordItemPose = RegisterRecordType<FPSItem::ItemPose>("ItemPose", +[](TypeBuilder<FPSItem::ItemPose>& t) {
    t.Field("HandsAnimationStateName", &FPSItem::ItemPose::HandsAnimationStateName);
    t.Field("ItemAnimationStateName", &FPSItem::ItemPose::ItemAnimationStateName);
    t.Field("AnimationStateBlendTime", &FPSItem::ItemPose::AnimationStateBlendTime);
    t.Field("PositionOffset", &FPSItem::ItemPose::PositionOffset);
    t.Field("EulerOffset", &FPSItem::ItemPose::EulerOffset);
    t.Field("TransformSmoothDampTime", &FPSItem::ItemPose::TransformSmoothDampTime);
    t.Field("MovementBounceStrength_Horizontal", &FPSItem::ItemPose::MovementBounceStrength_Horizontal);
    t.Field("MovementBounceStrength_Vertical", &FPSItem::ItemPose::MovementBounceStrength_Vertical);
    t.Field("MovementBounceSpeed", &FPSItem::ItemPose::MovementBounceSpeed);
});

[[maybe_unused]] const bool kRecordAnimatedItemPose = RegisterRecordType<FPSItem::AnimatedItemPose>("AnimatedItemPose", +[](TypeBuilder<FPSItem::AnimatedItemPose>& t) {
    // The inherited pose fields first, as declared.
    using P = FPSItem::AnimatedItemPose;
    // Naming an inherited member through P still gives a pointer to a member of ItemPose, not of
    // AnimatedItemPose. Spelling out the value type fixes the template argument, so the pointer
    // can convert to the derived class. The two fields declared in AnimatedItemPose itself need no
    // such help.
    t.Field<std::string>("HandsAnimationStateName", &P::HandsAnimationStateName);
    t.Field<std::string>("ItemAnimationStateName", &P::ItemAnimationStateName);
    t.Field<float>("AnimationStateBlendTime", &P::AnimationStateBlendTime);
    t.Field<Vector3>("PositionOffset", &P::PositionOffset);
    t.Field<Vector3>("EulerOffset", &P::EulerOffset);
    t.Field<float>("TransformSmoothDampTime", &P::TransformSmoothDampTime);
    t.Field<float>("MovementBounceStrength_Horizontal", &P::MovementBounceStrength_Horizontal);
    t.Field<float>("MovementBounceStrength_Vertical", &P::MovementBounceStrength_Vertical);
    t.Field<float>("MovementBounceSpeed", &P::MovementBounceSpeed);
    t.Field("AnimationLength", &P::AnimationLength);
    t.Field("AnimationEvents", &P::AnimationEvents);
});

[[maybe_unused]] const bool kRecordAttackAnimationSettings = RegisterRecordType<FPSItem::AttackAnimationSettings>("AttackAnimationSettings", +[](TypeBuilder<FPSItem::AttackAnimationSettings>& t) {
    t.Field("HandsAnimatorAttackStateName", &FPSItem::AttackAnimationSettings::HandsAnimatorAttackStateName);
    t.Field("ItemAnimatorAttackStateName", &FPSItem::AttackAnimationSettings::ItemAnimatorAttackStateName);
    t.Field("AttackAnimationLength", &FPSItem::AttackAnimationSettings::AttackAnimationLength);
    t.Field("AttackAnimationBlendTime", &FPSItem::AttackAnimationSettings::AttackAnimationBlendTime);
    t.Field("AnimationEvents", &FPSItem::AttackAnimationSettings::AnimationEvents);
});

}  // namespace

// The quoted names are the keys of the item file, so changing one changes the file format. name_
// has no entry because Parse reads it separately.
NW_REGISTER_RECORD(FPSItem) {
    t.Field("ItemPrefab", &FPSItem::ItemPrefab);
    t.Field("HandsPivotBoneTransformName", &FPSItem::HandsPivotBoneTransformName);
    t.Field("ItemAnimatorTimeParameter", &FPSItem::ItemAnimatorTimeParameter);
    t.Field("AttackAnimations", &FPSItem::AttackAnimations);
    t.Field("MovementBounceVelocityLimit", &FPSItem::MovementBounceVelocityLimit);
    t.Field("MovementBounceSpringStiffness", &FPSItem::MovementBounceSpringStiffness);
    t.Field("MovementBounceSpringDamping", &FPSItem::MovementBounceSpringDamping);
    t.Field("IdlePose", &FPSItem::IdlePose);
    t.Field("RunPose", &FPSItem::RunPose);
    t.Field("AimPose", &FPSItem::AimPose);
    t.Field("ReloadPose", &FPSItem::ReloadPose);
}

namespace {

// The negated comparison also rejects NaN, which would slip through a test for value <= 0. The
// path goes into the error so that the field can be found in the file.
void RequirePositive(const LoadContext& ctx, const std::string& path, float value) {
    if (!(value > 0)) ctx.Fail(path, "must be greater than 0 (got " + std::to_string(value) + ")");
}

// Keeps the file name up to its first dot, not its last, so content/items/axe.item.json becomes
// axe.item.json and then axe. A name without a dot is returned whole.
std::string NameFromPath(const std::string& file) {
    std::string stem = std::filesystem::path(file).filename().string();
    const size_t dot = stem.find('.');
    return dot == std::string::npos ? stem : stem.substr(0, dot);
}

}  // namespace

std::shared_ptr<FPSItem> FPSItem::Parse(const Json& j, const std::string& file) {
    LoadContext ctx;
    ctx.file = file;
    if (!j.is_object()) detail::Expected(ctx, "", "an item object {field: value}", j);
    auto item = std::make_shared<FPSItem>();
    item->name_ = NameFromPath(file);
    // A copy is needed because j is const and the name entry is taken out below.
    Json fields = j;
    if (fields.contains("name")) {
        if (!fields["name"].is_string() || fields["name"].get<std::string>().empty())
            detail::Expected(ctx, "name", "a non-empty string", fields["name"]);
        item->name_ = fields["name"].get<std::string>();
        // The field table has no entry for name, so it must be gone before the record loader sees
        // the fields.
        fields.erase("name");
    }
    detail::LoadRecord(TypeOf<FPSItem>(), item.get(), fields, ctx, "");
    // The checks run on the filled item rather than on the JSON, so defaults are covered along
    // with written values. A second attack with length 0 is reported at
    // AttackAnimations[1].AttackAnimationLength.
    RequirePositive(ctx, "MovementBounceVelocityLimit", item->MovementBounceVelocityLimit);
    RequirePositive(ctx, "ReloadPose.AnimationLength", item->ReloadPose.AnimationLength);
    for (size_t i = 0; i < item->AttackAnimations.size(); ++i)
        RequirePositive(ctx, "AttackAnimations[" + std::to_string(i) + "].AttackAnimationLength",
                        item->AttackAnimations[i].AttackAnimationLength);
    return item;
}

std::shared_ptr<FPSItem> FPSItem::LoadFile(const std::string& path, std::string& error) {
    return LoadJsonAsset(path, error, [&](const Json& j) { return Parse(j, path); });
}

[[maybe_unused]] static const bool kItemLoader = RegisterAssetLoader<FPSItem>("FPSItem", &FPSItem::LoadFile);

}  // namespace nw
