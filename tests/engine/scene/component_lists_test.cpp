// The World's per-class component lists behind FindObjectsOfType: after any mix of adds,
// destroys, re-parenting, sibling moves, activity changes, copies and persistence they must
// hold exactly what a walk of the loaded scenes finds, in the walk's order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"

using namespace nw;

namespace {

// A seeded random run changes the scenes one step at a time and, after each step, compares
// FindObjectsOfType with a fresh walk of the hierarchy. The three component classes exist for this
// comparison: Derived must also turn up in searches for Base, while Other is unrelated to both.
// Walked builds the expected list and ExpectSameAsWalk compares it with and without inactive
// objects.
class Base : public Component {};
class Derived : public Base {};
class Other : public Component {};

// What FindObjectsOfType promised before the lists existed: every object of every loaded
// scene in hierarchy order (persistent scene last), each object's components that cast to T.
template <class T>
std::vector<T*> Walked(bool includeInactive) {
    std::vector<T*> out;
    // Both exits return true, so passing over an inactive object does not cut the visit short.
    World::Current().VisitLoadedObjects([&](GameObject* go) {
        if (!includeInactive && !go->activeInHierarchy()) return true;
        // An object with two matching components appears twice, in the order it holds them.
        for (Component* c : go->components())
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return true;
    });
    return out;
}

// Comparing whole vectors catches a missing entry, a duplicate and a wrong order alike. The
// single-object search must give the walk's first hit, or null when there is none.
template <class T>
void ExpectSameAsWalk(int step) {
    for (bool inactive : {false, true}) {
        EXPECT_EQ(FindObjectsOfType<T>(inactive), Walked<T>(inactive)) << "step " << step << ", includeInactive " << inactive;
        const std::vector<T*> walked = Walked<T>(inactive);
        EXPECT_EQ(FindObjectOfType<T>(inactive), walked.empty() ? nullptr : walked.front()) << "step " << step;
    }
}

}  // namespace

TEST(ComponentLists, MatchAWalkOfTheLoadedScenesThroughEveryKindOfChange) {
    Log::SetConsoleEnabled(false);
    Engine engine;
    // The fixed seed makes a reported step number reproducible on the next run.
    std::mt19937 rng(7);
    // Gives 0 to n - 1. n must be above zero, hence the checks for an empty list before picking
    // from it.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<Ref<GameObject>> objects;
    // References to destroyed objects read as null and stay in the vector, so the living ones are
    // gathered anew at every step.
    auto live = [&] {
        std::vector<GameObject*> out;
        for (auto& r : objects)
            if (GameObject* g = r.get()) out.push_back(g);
        return out;
    };
    Scene* second = engine.world().CreateScene("Second");

    for (int step = 0; step < 1500; ++step) {
        std::vector<GameObject*> all = live();
        GameObject* some = all.empty() ? nullptr : all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
        // May be the same object as the first pick.
        GameObject* another = all.empty() ? nullptr : all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
        switch (pick(12)) {
            case 0:
            case 1: {
                GameObject* go = GameObject::Create("O", pick(4) == 0 ? second : nullptr);
                objects.emplace_back(go);
                if (pick(2)) go->AddComponent<Base>();
                if (pick(3) == 0) go->AddComponent<Derived>();
                // The list was taken before this object was created, so it cannot become its own
                // parent. The parent may belong to the other scene.
                if (!all.empty() && pick(2)) go->transform()->SetParent(all[static_cast<size_t>(pick(static_cast<int>(all.size())))]->transform());
                break;
            }
            case 2:
                if (some) some->AddComponent<Base>();
                break;
            case 3:
                if (some) some->AddComponent<Derived>();
                break;
            case 4:
                if (some) some->AddComponent<Other>();
                break;
            case 5:
                // Refuses a move that would put an object beneath its own descendant and close a
                // loop.
                if (some && another && !another->transform()->IsChildOf(some->transform()))
                    some->transform()->SetParent(pick(3) == 0 ? nullptr : another->transform());
                break;
            case 6:
                if (some) some->transform()->SetSiblingIndex(pick(4));
                break;
            case 7:
                if (some) some->SetActive(!some->activeSelf());
                break;
            case 8:
                if (some) {
                    const auto& comps = some->components();
                    Component* c = comps[static_cast<size_t>(pick(static_cast<int>(comps.size())))];
                    // The transform is left alone. With the deferred Destroy the component stays
                    // until a frame runs, and the lists must agree with the walk in the meantime
                    // too.
                    if (c != some->transform()) pick(2) ? DestroyImmediate(c) : Destroy(c);
                }
                break;
            case 9:
                if (some) pick(2) ? DestroyImmediate(some) : Destroy(some);
                break;
            case 10:
                // Just the root of a copy is remembered here, but its copied children are still
                // covered by the walk.
                if (some && pick(2)) objects.emplace_back(Instantiate(some, pick(2) && another ? another->transform() : nullptr));
                else if (some) DontDestroyOnLoad(some);
                break;
            case 11:
                engine.Frame();  // deferred destroys land here
                break;
        }
        ExpectSameAsWalk<Base>(step);
        ExpectSameAsWalk<Derived>(step);
        ExpectSameAsWalk<Other>(step);
        // Every object has a Transform, so this compares the order of the whole hierarchy.
        ExpectSameAsWalk<Transform>(step);
        // Once lists and walk differ, later steps would mostly repeat the same failure.
        if (HasFailure()) break;
    }
    // A scene taken away leaves the lists with it.
    engine.world().UnloadScene(second);
    ExpectSameAsWalk<Base>(-1);
    ExpectSameAsWalk<Transform>(-1);
    Log::SetConsoleEnabled(true);
}
