// Rig bones get a box to draw, in every mode, once; pivots without a box get none.
#include <gtest/gtest.h>

#include "engine/anim/Rig.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"

using namespace nw;

TEST(RigBoneBoxes, BonesWithABoxAreDrawnAsThatBox) {
    Engine engine;  // headless: the state is the same whether or not anything draws
    GameObject* arm = GameObject::Create("UpperArm");
    auto* bone = arm->AddComponent<RigBone>();
    bone->boxSize = {0.1f, 0.3f, 0.1f};
    bone->boxCenter = {0, -0.15f, 0};
    bone->color = {0.4f, 0.5f, 0.3f, 1};
    GameObject* pivot = GameObject::Create("WeaponPivot");
    pivot->AddComponent<RigBone>()->boxSize = {0, 0, 0};
    engine.RunFrames(2);
    auto* r = arm->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->parts.size(), 1u);
    EXPECT_TRUE(r->parts[0].position == bone->boxCenter);
    EXPECT_TRUE(r->parts[0].scale == bone->boxSize);
    EXPECT_TRUE(r->material.color == bone->color);
    EXPECT_EQ(arm->GetComponents<MeshRenderer>().size(), 1u) << "added once";
    EXPECT_EQ(pivot->GetComponent<MeshRenderer>(), nullptr);
}
