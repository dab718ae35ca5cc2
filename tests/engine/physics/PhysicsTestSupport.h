#pragma once
// Shared scenery and recorders for the physics tests: real Bullet, real engine frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"

namespace nw::test {

inline GameObject* Box(const char* name, Vector3 position, Vector3 size) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}

inline GameObject* Ball(const char* name, Vector3 position, float radius, float mass = 1.0f) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->AddComponent<SphereCollider>()->radius = radius;
    go->AddComponent<Rigidbody>()->SetMass(mass);
    return go;
}

// A floor 40 x 1 x 40 whose top is at y = 0.
inline GameObject* Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

inline PhysicsSystem& Sys() { return *Engine::System<PhysicsSystem>(); }

// One fixed step of 0.02 s per engine frame (the headless frame is 1/60 s, so frames and steps
// do not line up; tests that count steps drive the system directly).
inline void Steps(int n) {
    for (int i = 0; i < n; ++i) Sys().FixedStep(0.02f);
}

// Writes every physics callback it gets as "Enter:Other" lines (with the step it came in).
class ContactLog : public Component {
public:
    std::vector<std::string>* out = nullptr;
    std::string label;
    std::vector<Collision> collisions;  // copies of what OnCollision* received
    void Add(const char* what, Collider* other) {
        if (out) out->push_back(label + "." + what + ":" + (other ? other->gameObject()->name() : std::string("null")));
    }
    void OnTriggerEnter(Collider* other) override { Add("TriggerEnter", other); }
    void OnTriggerStay(Collider* other) override { Add("TriggerStay", other); }
    void OnTriggerExit(Collider* other) override { Add("TriggerExit", other); }
    void OnCollisionEnter(const Collision& c) override {
        Add("CollisionEnter", c.collider);
        collisions.push_back(c);
    }
    void OnCollisionStay(const Collision& c) override {
        Add("CollisionStay", c.collider);
        collisions.push_back(c);
    }
    void OnCollisionExit(const Collision& c) override {
        Add("CollisionExit", c.collider);
        collisions.push_back(c);
    }
};

inline ContactLog* Listen(GameObject* go, std::vector<std::string>& out, std::string label = {}) {
    auto* l = go->AddComponent<ContactLog>();
    l->out = &out;
    l->label = label.empty() ? go->name() : std::move(label);
    return l;
}

// Collapses runs of one line: ["a", "b", "b", "b"] -> ["a", "b x3"].
inline std::vector<std::string> Runs(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    int count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        ++count;
        if (i + 1 == lines.size() || lines[i + 1] != lines[i]) {
            out.push_back(count > 1 ? lines[i] + " x" + std::to_string(count) : lines[i]);
            count = 0;
        }
    }
    return out;
}

// Installs a recording sink for the test's lifetime and keeps stderr quiet.
class LogCapture {
public:
    LogCapture() {
        Log::AddSink(&sink);
        Log::SetConsoleEnabled(false);
    }
    ~LogCapture() {
        Log::RemoveSink(&sink);
        Log::SetConsoleEnabled(true);
    }
    int Errors() const {
        int n = 0;
        for (const auto& e : sink.Entries()) n += e.level == LogLevel::Error;
        return n;
    }
    RecordingSink sink;
};

}  // namespace nw::test
