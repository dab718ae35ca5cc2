/*
 * Turns object JSON into live objects in two passes. The first creates the hierarchy, records ids
 * and placement, and queues each component's field block with its LoadContext; ApplyFields then
 * loads the queue, when an id can refer to an object created later in the file. Templates supply
 * further JSON of the same format, built through the same functions with an id table of their own.
 * Build errors leave as LoadError, so the caller holds the world during the build and afterwards
 * releases the roots or calls Discard. The JSON must outlive ApplyFields, because the queue points
 * into it.
 */
#include "engine/scene/SceneLoader.h"

#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace nw {

namespace {
// "template" is absent on purpose of the check: BuildPlain rejects it as an unknown key, so a
// template file cannot nest another template.
const char* const kObjectKeys[] = {"id", "name", "active", "tag", "layer", "position", "rotation", "scale", "components", "children"};
// An instance takes no "components"; it changes those of the template through "overrides".
const char* const kTemplateKeys[] = {"template", "id", "name", "active", "tag", "layer", "position", "rotation", "scale", "overrides", "children"};

template <size_t N>
void CheckKeys(const Json& j, const char* const (&allowed)[N], LoadContext& ctx, const std::string& path) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : allowed) ok = ok || it.key() == k;
        if (!ok) ctx.Fail(path + "." + it.key(), "unknown key");
    }
}

// A null Json tells the caller that no template could be read.
Json ParseTemplateFile(const std::string& path, std::string& error) {
    std::ifstream in(ContentPath(path));
    if (!in) {
        error = path + ": cannot open the template file";
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return Json::parse(ss.str());
    } catch (const Json::parse_error& e) {
        error = path + ": bad JSON: " + e.what();
        return nullptr;
    }
}

// The initializer runs the registration during static initialization; the constant only gives the
// call a place to happen.
[[maybe_unused]] const bool kTemplateLoader = RegisterAssetLoader<ObjectTemplate>(
    "ObjectTemplate", [](const std::string& path, std::string& error) -> std::shared_ptr<ObjectTemplate> {
        Json j = ParseTemplateFile(path, error);
        if (j.is_null()) return nullptr;
        if (!j.is_object()) {
            error = path + ": a template is one object";
            return nullptr;
        }
        auto t = std::make_shared<ObjectTemplate>();
        // Only the outer shape has been checked here. Keys, components and fields are checked each
        // time the template is built.
        t->object = std::move(j);
        t->file = path;
        return t;
    });
}  // namespace

SceneBuilder::SceneBuilder(std::string file, Scene* scene) : file_(std::move(file)), scene_(scene) { ctx_.file = file_; }

// Writes only the keys that are present, which lets BuildFromTemplate call it a second time on a
// template root: an instance that gives just "position" keeps the template's scale, name and
// layer.
void SceneBuilder::ApplyPlacement(GameObject* go, const Json& j, const std::string& path, LoadContext& ctx) {
    Transform* t = go->transform();
    if (j.contains("position")) {
        Vector3 p;
        Codec<Vector3>::Load(p, j["position"], ctx, path + ".position");
        t->SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
        Quaternion q;
        Codec<Quaternion>::Load(q, j["rotation"], ctx, path + ".rotation");
        t->SetLocalRotation(q);
    }
    if (j.contains("scale")) {
        Vector3 s;
        Codec<Vector3>::Load(s, j["scale"], ctx, path + ".scale");
        t->SetLocalScale(s);
    }
    if (j.contains("name")) {
        if (!j["name"].is_string()) detail::Expected(ctx, path + ".name", "a string", j["name"]);
        go->SetName(j["name"].get<std::string>());
    }
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) detail::Expected(ctx, path + ".tag", "a string", j["tag"]);
        go->SetTag(j["tag"].get<std::string>());
    }
    if (j.contains("layer")) {
        int layer = 0;
        Codec<int>::Load(layer, j["layer"], ctx, path + ".layer");
        if (layer < 0 || layer > 31) ctx.Fail(path + ".layer", "a layer is 0..31");
        go->SetLayer(layer);
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) detail::Expected(ctx, path + ".active", "true or false", j["active"]);
        go->SetActive(j["active"].get<bool>());
    }
}

// The ctx argument selects the id table and the file named in errors. Comparing its address with
// ctx_ tells scene objects from objects inside a template. Every check below relies on Fail and
// Expected throwing, since the code after them uses the value just tested.
GameObject* SceneBuilder::BuildPlain(const Json& j, Transform* parent, const std::string& path, LoadContext& ctx, bool isTemplateRoot) {
    if (!j.is_object()) detail::Expected(ctx, path, "an object", j);
    CheckKeys(j, kObjectKeys, ctx, path);
    GameObject* go = World::Current().CreateObject("GameObject", scene_);
    if (parent)
        go->transform()->SetParent(parent, false);
    else if (!isTemplateRoot)
        roots_.push_back(go);
    // Ids are unique per context, so two instances of one template can both contain "door", while
    // two scene objects with that id are an error. Only scene ids are stored on the object, as
    // template ids repeat with each instance.
    if (j.contains("id")) {
        if (!j["id"].is_string() || j["id"].get<std::string>().empty())
            detail::Expected(ctx, path + ".id", "a non-empty string", j["id"]);
        const std::string id = j["id"].get<std::string>();
        if (ctx.ids.count(id)) ctx.Fail(path + ".id", "duplicate id \"" + id + "\"");
        ctx.ids[id] = go;
        if (&ctx == &ctx_) go->SetSceneId(id);
    }
    ApplyPlacement(go, j, path, ctx);
    if (j.contains("components")) {
        const Json& comps = j["components"];
        if (!comps.is_array()) detail::Expected(ctx, path + ".components", "a list of components", comps);
        for (size_t i = 0; i < comps.size(); ++i) {
            const std::string cp = path + ".components[" + std::to_string(i) + "]";
            const Json& c = comps[i];
            if (!c.is_object()) detail::Expected(ctx, cp, "a component {type, fields}", c);
            for (auto it = c.begin(); it != c.end(); ++it)
                if (it.key() != "type" && it.key() != "fields" && it.key() != "enabled") ctx.Fail(cp + "." + it.key(), "unknown key");
            if (!c.contains("type") || !c["type"].is_string()) ctx.Fail(cp + ".type", "expected a component type name");
            const std::string typeName = c["type"].get<std::string>();
            const TypeInfo* type = TypeRegistry::Get().Find(typeName);
            if (!type || !type->isComponent) ctx.Fail(cp + ".type", "unknown component type \"" + typeName + "\"");
            if (type->isAbstract || !type->create) ctx.Fail(cp + ".type", "component type \"" + typeName + "\" cannot be created");
            Component* comp = nullptr;
            // An object has its Transform from creation, so an entry for it configures the
            // existing one instead of adding another.
            if (typeName == "Transform")
                comp = go->transform();
            else
                comp = go->AddComponent(*type);
            if (!comp) ctx.Fail(cp, "cannot add " + typeName);
            if (c.contains("enabled")) {
                if (!c["enabled"].is_boolean()) detail::Expected(ctx, cp + ".enabled", "true or false", c["enabled"]);
                comp->SetEnabled(c["enabled"].get<bool>());
            }
            if (c.contains("fields")) {
                if (!c["fields"].is_object()) detail::Expected(ctx, cp + ".fields", "an object of field values", c["fields"]);
                // Loading waits for ApplyFields because a field may name an object that comes
                // later. The entry stores pointers to the JSON and the context, so neither may
                // move or die before then.
                pending_.push_back({comp, &c["fields"], cp + ".fields", &ctx});
            }
        }
    }
    if (j.contains("children")) {
        const Json& kids = j["children"];
        if (!kids.is_array()) detail::Expected(ctx, path + ".children", "a list of objects", kids);
        for (size_t i = 0; i < kids.size(); ++i) {
            const std::string kp = path + ".children[" + std::to_string(i) + "]";
            // Only scene objects may be template instances. Inside a template file the child goes
            // to BuildPlain, where the "template" key fails.
            if (kids[i].is_object() && kids[i].contains("template") && &ctx == &ctx_)
                BuildFromTemplate(kids[i], go->transform(), kp);
            else
                BuildPlain(kids[i], go->transform(), kp, ctx, false);
        }
    }
    return go;
}

// Layers an instance over its template: the template's object is built first, then the instance's
// placement is written over it, then overrides are queued behind the template's own fields, and
// last come extra children under the template's root.
GameObject* SceneBuilder::BuildFromTemplate(const Json& j, Transform* parent, const std::string& path) {
    CheckKeys(j, kTemplateKeys, ctx_, path);
    if (!j["template"].is_string()) detail::Expected(ctx_, path + ".template", "a template file path", j["template"]);
    const std::string tpath = j["template"].get<std::string>();
    std::string error;
    auto tmpl = Assets::Load<ObjectTemplate>(tpath, &error);
    if (!tmpl) ctx_.Fail(path + ".template", error);
    // Queued field blocks point into the template's JSON, so the builder shares ownership of it.
    templates_.push_back(tmpl);
    // Ids inside a template are its own; references out of it fall back to the scene's.
    auto tctx = std::make_unique<LoadContext>();
    tctx->file = tpath;
    LoadContext* sceneCtx = &ctx_;
    // The lambda keeps a pointer to ctx_, so this builder must stay at the same address until the
    // fields are loaded.
    tctx->fallbackLookup = [sceneCtx](const std::string& id) { return sceneCtx->FindId(id); };
    LoadContext* raw = tctx.get();
    // Each context sits behind its own unique_ptr, so the raw pointers in pending_ stay valid when
    // the vector grows.
    templateContexts_.push_back(std::move(tctx));
    // With an empty path and the template's context, errors name the template file and a position
    // counted from its root. Passing true keeps BuildPlain from adding the object to roots_, which
    // the next line does; listing it twice would release or discard it twice.
    GameObject* go = BuildPlain(tmpl->object, parent, "", *raw, true);
    if (!parent) roots_.push_back(go);
    if (j.contains("id")) {
        if (!j["id"].is_string() || j["id"].get<std::string>().empty()) detail::Expected(ctx_, path + ".id", "a non-empty string", j["id"]);
        const std::string id = j["id"].get<std::string>();
        if (ctx_.ids.count(id)) ctx_.Fail(path + ".id", "duplicate id \"" + id + "\"");
        // The instance's id goes into the scene's table. An id on the template's own root stays in
        // the template's table, so both can name the same object.
        ctx_.ids[id] = go;
        go->SetSceneId(id);
    } else {
        go->SetSceneId({});
    }
    ApplyPlacement(go, j, path, ctx_);
    if (j.contains("overrides")) {
        const Json& ov = j["overrides"];
        if (!ov.is_object()) detail::Expected(ctx_, path + ".overrides", "an object {Type: {field: value}}", ov);
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            const std::string op = path + ".overrides." + it.key();
            // "Type" for the root, "Child/Path/Type" for an object inside the template.
            std::string key = it.key();
            GameObject* target = go;
            // The last slash splits object path from type: "Arm/Hand/Light" finds the child
            // "Arm/Hand" and then its Light, while plain "Light" stays on the root.
            const size_t slash = key.rfind('/');
            if (slash != std::string::npos) {
                Transform* t = go->transform()->Find(key.substr(0, slash));
                if (!t) ctx_.Fail(op, "no object \"" + key.substr(0, slash) + "\" inside the template");
                target = t->gameObject();
                key = key.substr(slash + 1);
            }
            const TypeInfo* type = TypeRegistry::Get().Find(key);
            if (!type) ctx_.Fail(op, "unknown component type \"" + key + "\"");
            // An override changes a component that is already there; it cannot add one.
            Component* comp = target->GetComponent(*type);
            if (!comp) ctx_.Fail(op, "the template object has no " + key + " component");
            if (!it.value().is_object()) detail::Expected(ctx_, op, "an object of field values", it.value());
            // Queued after the template's fields, so the override wins: if the template sets a
            // field to 100 and this block sets it to 50, ApplyFields loads 100 first and 50
            // second. Ids in the block are looked up in the scene's context, not the template's.
            pending_.push_back({comp, &it.value(), op, &ctx_});
        }
    }
    if (j.contains("children")) {
        const Json& kids = j["children"];
        if (!kids.is_array()) detail::Expected(ctx_, path + ".children", "a list of objects", kids);
        // BuildObject is used here, so an added child may itself be a template instance.
        for (size_t i = 0; i < kids.size(); ++i) BuildObject(kids[i], go->transform(), path + ".children[" + std::to_string(i) + "]");
    }
    return go;
}

GameObject* SceneBuilder::BuildObject(const Json& j, Transform* parent, const std::string& path) {
    // A value that is not an object also goes to BuildPlain, whose first check reports it.
    if (j.is_object() && j.contains("template")) return BuildFromTemplate(j, parent, path);
    return BuildPlain(j, parent, path, ctx_, false);
}

// Call once, after the last BuildObject, with the world still held. Queue order matters, because a
// later block for the same component overwrites an earlier one.
void SceneBuilder::ApplyFields() {
    for (const Pending& p : pending_) {
        const TypeInfo& type = p.component->type();
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            const FieldInfo* f = type.FindField(it.key());
            if (!f) p.ctx->Fail(p.path + "." + it.key(), "unknown field of " + type.name);
            f->load(p.component, it.value(), *p.ctx, p.path + "." + it.key());
        }
    }
    pending_.clear();
}

// The queue is dropped along with the objects, since its entries point at their components.
// Objects built under an outside parent are not in roots_ and are left to the caller.
void SceneBuilder::Discard() {
    World& w = World::Current();
    for (GameObject* r : roots_) w.DiscardHeld(r);
    roots_.clear();
    pending_.clear();
}

GameObject* ObjectTemplate::Spawn(Transform* parent) const {
    World& w = World::Current();
    // A copy under a parent has to belong to the parent's scene, which need not be the active one.
    Scene* scene = parent ? parent->gameObject()->scene() : w.activeScene();
    SceneBuilder b(file, scene);
    GameObject* go = nullptr;
    try {
        // Declared inside the try block so that the hold has ended before either the handler or
        // ReleaseHeld runs.
        WorldHold hold(w);
        // Wrapping the file name as an instance sends the spawn through the same code as a
        // template placed in a scene.
        Json wrapper = {{"template", file}};
        go = b.BuildObject(wrapper, parent, "");
        b.ApplyFields();
    } catch (const LoadError& e) {
        b.Discard();
        // An object built under a parent is missing from roots_, so Discard did not reach it.
        if (go && parent) w.DiscardHeld(go);
        Log::Error(std::string("Cannot spawn template: ") + e.what());
        return nullptr;
    }
    // Hooks can run from here on, after all fields are set.
    w.ReleaseHeld(go);
    return go;
}

Json ReadSceneJson(const std::string& path) {
    auto result = ParseJsonFile(ContentPath(path));
    // Converted to LoadError so that SceneManager::Step handles an unreadable file and a badly
    // formed scene in one handler.
    if (!result.Ok()) throw LoadError(path, "", result.Error());
    return std::move(result).Value();
}

// Once this returns, "objects" is known to be a list, possibly empty, and "name" a string if
// present; SceneManager::Step reads both without further checks.
void CheckSceneTopLevel(const Json& scene, const std::string& file) {
    LoadContext ctx;
    ctx.file = file;
    if (!scene.is_object()) detail::Expected(ctx, "", "a scene object {name, objects}", scene);
    for (auto it = scene.begin(); it != scene.end(); ++it)
        if (it.key() != "name" && it.key() != "objects") ctx.Fail(it.key(), "unknown key (a scene has name and objects)");
    if (scene.contains("name") && !scene["name"].is_string()) detail::Expected(ctx, "name", "a string", scene["name"]);
    if (!scene.contains("objects") || !scene["objects"].is_array()) ctx.Fail("objects", "expected a list of objects");
}

}  // namespace nw
