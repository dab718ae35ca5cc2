/*
 * Builds one JSON tree in memory from a single pass over the loaded objects, then hands it to an
 * atomic file write, whose success or failure is the result. Component values come through
 * reflection: the component's type lists its fields, and each field's save function turns the
 * value into JSON. Particle effects get their play state and particles added beside those fields.
 */
#include "apps/nightward/StateDump.h"

#include <nlohmann/json.hpp>

#include "engine/io/Json.h"
#include "engine/reflect/Reflect.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"

namespace nw {

namespace {
nlohmann::json Vec(Vector3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
}  // namespace

bool WriteStateDump(const std::string& path, Engine& engine, long frames, std::string* error) {
    nlohmann::json objects = nlohmann::json::array();
    const SaveContext ctx{true};
    engine.world().VisitLoadedObjects([&](GameObject* go) {
        nlohmann::json o;
        o["path"] = go->Path();
        o["active"] = go->activeInHierarchy();
        const Transform* t = go->transform();
        o["position"] = Vec(t->position());
        const Quaternion q = t->rotation();
        o["rotation"] = nlohmann::json::array({q.x, q.y, q.z, q.w});
        o["scale"] = Vec(t->lossyScale());
        nlohmann::json comps = nlohmann::json::array();
        for (Component* c : go->components()) {
            // The transform's position, rotation and scale are already written on the object
            // itself.
            if (c == t) continue;
            nlohmann::json cj;
            cj["type"] = c->type().name;
            cj["enabled"] = c->enabled();
            // Starts as an object so that a component without fields gives {} and not null.
            nlohmann::json fields = nlohmann::json::object();
            for (const FieldInfo* f : c->type().Fields()) fields[f->name] = f->save(c, ctx);
            cj["fields"] = fields;
            if (auto* p = dynamic_cast<ParticleEffect*>(c)) {
                cj["isPlaying"] = p->isPlaying();
                nlohmann::json ps = nlohmann::json::array();
                // Each particle becomes a nested pair: position (1, 2, 3) at age 0.5 gives [[1.0,
                // 2.0, 3.0], 0.5].
                for (const Particle& part : p->particles()) ps.push_back({Vec(part.position), part.age});
                cj["particles"] = ps;
            }
            comps.push_back(cj);
        }
        o["components"] = comps;
        objects.push_back(o);
        return true;
    });
    nlohmann::json root;
    root["frames"] = frames;
    root["time"] = engine.clock().time();
    root["objects"] = objects;
    return WriteJsonFileAtomic(path, root, error);
}

}  // namespace nw
