/*
 * Resolves names, ids and JSON values into types, objects and field data for the templates in the
 * header. LoadRecord matches each JSON key to a field and calls that field's load function, which
 * leads to a codec and, for nested records, back to LoadRecord with a longer path. Problems in the
 * data end in LoadContext::Fail, which throws, so these functions return no error codes. The
 * context's ids must be filled before references are loaded, and named component types must
 * already be in the registry.
 */
#include "engine/reflect/Reflect.h"

#include <cstdio>

#include "engine/base/Log.h"

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"

namespace nw {

// The base class is initialised before the members, so the message is built from the arguments
// before they are moved from. File "a.json", path "x.y" and problem "bad" give "a.json: x.y: bad";
// an empty path gives "a.json: bad".
LoadError::LoadError(std::string file, std::string path, std::string what)
    : std::runtime_error(file + ": " + (path.empty() ? std::string() : path + ": ") + what),
      file_(std::move(file)),
      path_(std::move(path)),
      problem_(std::move(what)) {}

// Ids of this load win over the fallback, so an id found in both places means the object being
// loaded. Null means neither knows it, and LoadObjectRef turns that into an error.
GameObject* LoadContext::FindId(const std::string& id) const {
    auto it = ids.find(id);
    if (it != ids.end()) return it->second;
    if (fallbackLookup) return fallbackLookup(id);
    return nullptr;
}

void LoadContext::Fail(const std::string& path, const std::string& what) const { throw LoadError(file, path, what); }

// Returns string literals, so the pointer stays valid. The return after the switch covers a value
// outside the enumerators.
const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::Bool: return "bool";
        case FieldKind::String: return "string";
        case FieldKind::Vector2: return "Vector2";
        case FieldKind::Vector3: return "Vector3";
        case FieldKind::Vector4: return "Vector4";
        case FieldKind::Quaternion: return "Quaternion";
        case FieldKind::Color: return "Color";
        case FieldKind::Enum: return "enum";
        case FieldKind::Record: return "record";
        case FieldKind::List: return "list";
        case FieldKind::ObjectRef: return "object reference";
        case FieldKind::ComponentRef: return "component reference";
        case FieldKind::AssetRef: return "asset reference";
        case FieldKind::EventList: return "event list";
        case FieldKind::Other: return "value";
    }
    return "value";
}

// ---- TypeInfo

std::vector<const FieldInfo*> TypeInfo::Fields() const {
    // Recursion puts the root type's fields first. The pointers lead into the ownFields vectors,
    // so registering further fields on one of these types may invalidate them.
    std::vector<const FieldInfo*> out;
    if (base) out = base->Fields();
    for (const FieldInfo& f : ownFields) out.push_back(&f);
    return out;
}
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    // The search starts at the most derived type, so a field there hides a base field of the same
    // name.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->ownFields)
            if (f.name == n) return &f;
    return nullptr;
}
const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodInfo& m : t->ownMethods)
            if (m.name == n) return &m;
    return nullptr;
}
// A type counts as itself. A null argument gives false, because the loop stops before comparing
// null; LoadComponentRef relies on this when it passes a lookup result straight in.
bool TypeInfo::IsA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

std::optional<int64_t> EnumInfo::ValueOf(std::string_view member) const {
    for (auto& [n, v] : members)
        if (n == member) return v;
    return std::nullopt;
}
// When several members share a value, the first one declared is the name that gets saved.
const std::string* EnumInfo::NameOf(int64_t value) const {
    for (auto& [n, v] : members)
        if (v == value) return &n;
    return nullptr;
}

// Built on first call, so static initialisers in any source file can register without depending on
// initialisation order.
TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}
bool TypeRegistry::Add(TypeInfo* type) {
    // The name is the key and is copied here, so it must be set before Add. Only the pointer is
    // kept; the TypeInfo must outlive the registry's use of it.
    auto [it, added] = types_.emplace(type->name, type);
    if (added || it->second == type) return true;
    // Content binds types by name: a silent replacement would hand it the wrong type.
    Log::Error("Type registry: two types are registered as \"" + type->name + "\"; the second is refused");
    return false;
}
const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}
std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : types_) out.push_back(t);
    return out;
}
// Unlike Add, registering the same C++ enum again replaces its description.
void TypeRegistry::AddEnum(std::type_index t, EnumInfo info) { enums_[t] = std::move(info); }
const EnumInfo* TypeRegistry::FindEnum(std::type_index t) const {
    auto it = enums_.find(t);
    return it == enums_.end() ? nullptr : &it->second;
}
const EnumInfo* TypeRegistry::FindEnum(std::string_view name) const {
    for (auto& [t, e] : enums_)
        if (e.name == name) return &e;
    return nullptr;
}

// ---- value helpers

namespace detail {
std::string TypeNameOfJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "a value";
    }
}

void Expected(LoadContext& ctx, const std::string& path, const char* what, const Json& got) {
    std::string shown = got.dump();
    // Keeps long values from flooding the message: anything over 60 characters becomes 57
    // characters plus three dots, 60 again.
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    ctx.Fail(path, std::string("expected ") + what + ", got " + TypeNameOfJson(got) + " " + shown);
}

float ReadNumber(const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_number()) Expected(ctx, path, "a number", j);
    return j.get<float>();
}

// The length must match exactly. Entries are written one by one, so those before a bad entry are
// already stored when it throws; the path then names the entry, such as "pos[1]".
void ReadFloats(const Json& j, float* out, int n, LoadContext& ctx, const std::string& path, const char* what) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) Expected(ctx, path, what, j);
    for (int i = 0; i < n; ++i) out[i] = ReadNumber(j[static_cast<size_t>(i)], ctx, path + "[" + std::to_string(i) + "]");
}

Json SaveObjectRef(const Object* o, const SaveContext& ctx) {
    if (!o) return nullptr;
    const GameObject* go = dynamic_cast<const GameObject*>(o);
    const Component* c = go ? nullptr : dynamic_cast<const Component*>(o);
    // A component is identified by its owning object's id, with its type name added below.
    if (c) go = c->gameObject();
    if (!go) return nullptr;
    const std::string id = go->sceneId().empty() ? go->Path() : go->sceneId();
    if (ctx.inspect) return id;
    Json j = {{"ref", id}};
    if (c) j["component"] = c->type().name;
    return j;
}

// JSON null is a valid empty reference. Any other value either resolves to an object or throws, so
// a non-null input never yields null.
GameObject* LoadObjectRef(const Json& j, LoadContext& ctx, const std::string& path) {
    if (j.is_null()) return nullptr;
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
        Expected(ctx, path, "{\"ref\": \"id\"} or null", j);
    const std::string id = j["ref"].get<std::string>();
    GameObject* go = ctx.FindId(id);
    if (!go) ctx.Fail(path, "no object with id \"" + id + "\"");
    return go;
}

Component* LoadComponentRef(const Json& j, LoadContext& ctx, const std::string& path, const TypeInfo& want,
                            const std::function<bool(Component*)>& accepts) {
    if (j.is_null()) return nullptr;
    GameObject* go = LoadObjectRef(j, ctx, path);
    std::string typeName = want.name;
    if (j.contains("component")) {
        if (!j["component"].is_string()) Expected(ctx, path + ".component", "a type name", j["component"]);
        typeName = j["component"].get<std::string>();
        const TypeInfo* t = TypeRegistry::Get().Find(typeName);
        if (!t) ctx.Fail(path + ".component", "unknown component type \"" + typeName + "\"");
    }
    // The first pass wants a component that fits the C++ type and is of the named type or derived
    // from it. With several matches, the first in component order wins.
    for (Component* c : go->components()) {
        if (!accepts(c)) continue;
        if (c->type().name == typeName || c->type().IsA(TypeRegistry::Get().Find(typeName))) return c;
    }
    // If no component matches by name, the first one that fits the C++ type is taken.
    for (Component* c : go->components())
        if (accepts(c)) return c;
    ctx.Fail(path, "object \"" + j["ref"].get<std::string>() + "\" has no " + typeName + " component");
}

void LoadRecord(const TypeInfo& type, void* self, const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_object()) Expected(ctx, path, ("a " + type.name + " record").c_str(), j);
    // Fields absent from the JSON keep their current values, while an unknown key is an error.
    // Json objects iterate in sorted key order, so fields load alphabetically, not as declared.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        if (!f) ctx.Fail(path + "." + it.key(), "unknown field of " + type.name);
        f->load(self, it.value(), ctx, path + "." + it.key());
    }
}

Json SaveRecord(const TypeInfo& type, const void* self, const SaveContext& ctx) {
    // Starting from an object makes a record without fields save as {} instead of null.
    Json j = Json::object();
    for (const FieldInfo* f : type.Fields()) j[f->name] = f->save(self, ctx);
    return j;
}

void CopyRecord(const TypeInfo& type, const void* src, void* dst, const RemapContext& ctx) {
    for (const FieldInfo* f : type.Fields()) f->copy(src, dst, ctx);
}
}  // namespace detail

void Codec<Color>::Load(Color& c, const Json& j, LoadContext& ctx, const std::string& path) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // The length check comes first because sscanf alone would accept trailing text. "#FF8000"
        // reads 255, 128, 0 and leaves alpha at 255, giving about (1, 0.502, 0, 1).
        if ((s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) ||
            (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4)) {
            c = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
            return;
        }
        detail::Expected(ctx, path, "a colour [r, g, b, a] or \"#RRGGBB\"", j);
    }
    if (j.is_array() && j.size() == 3) {
        float f[3];
        detail::ReadFloats(j, f, 3, ctx, path, "a colour [r, g, b, a]");
        c = {f[0], f[1], f[2], 1.0f};
        return;
    }
    // Writes four floats starting at r, so r, g, b and a must stay adjacent and in this order.
    detail::ReadFloats(j, &c.r, 4, ctx, path, "a colour [r, g, b, a]");
}

Json Codec<Ref<GameObject>>::Save(const Ref<GameObject>& r, const SaveContext& ctx) {
    return detail::SaveObjectRef(r.get(), ctx);
}
void Codec<Ref<GameObject>>::Load(Ref<GameObject>& r, const Json& j, LoadContext& ctx, const std::string& path) {
    r = Ref<GameObject>(detail::LoadObjectRef(j, ctx, path));
}
void Codec<Ref<GameObject>>::Copy(const Ref<GameObject>& s, Ref<GameObject>& d, const RemapContext& ctx) {
    // Remap returns a plain Object, and the cast relies on a GameObject being mapped to a
    // GameObject.
    d = Ref<GameObject>(static_cast<GameObject*>(ctx.Remap(s.get())));
}

// The engine's own base types, so scene files and references can name them.
NW_REGISTER_COMPONENT(Component, Component) {}
// Registered as properties, so loading and copying go through the setters instead of writing the
// members directly.
NW_REGISTER_COMPONENT(Transform, Component) {
    t.Property<Vector3>("localPosition", &Transform::localPosition, &Transform::SetLocalPosition);
    t.Property<Quaternion>("localRotation", &Transform::localRotation, &Transform::SetLocalRotation);
    t.Property<Vector3>("localScale", &Transform::localScale, &Transform::SetLocalScale);
}

}  // namespace nw
