/*
 * Turns C++ member pointers into type-erased functions that save, load and copy fields by name.
 * Registration macros run during static initialisation: they fill the single TypeInfo of a type
 * through TypeBuilder and then enter it in TypeRegistry. For each field the builder picks a Codec
 * at compile time and hides it behind void pointers, so later callers need only a TypeInfo and an
 * object address. Codecs nest, with lists and records calling the codecs of their contents, and
 * the load path grows at each level so an error can name the exact value. Loading reports bad
 * content by throwing LoadError.
 */
#pragma once
// The type registry: every component and record type registers its name, its fields in declared
// order and its bindable methods once. Scene loading, template copies, authored bindings, the
// scenario runner and the inspector all read and write objects through it.
//
// Field values travel as JSON in the scene-file format: numbers, booleans, strings, vectors
// [x,y,z], colours [r,g,b,a], enums by member name or number, records as objects, lists as
// arrays, {"ref": "id"} for objects, {"ref": "id", "component": "Type"} for components,
// {"asset": "content/..."} for assets and arrays of bindings for event lists.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

using Json = nlohmann::json;

class Component;
class GameObject;

// A content error: the file, the JSON path and what was wrong.
class LoadError : public std::runtime_error {
public:
    LoadError(std::string file, std::string path, std::string what);
    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    // Kept apart from what(), which holds the three already joined.
    std::string file_, path_, problem_;
};

// What loading a value may need: the ids of the objects being loaded and where we are.
class LoadContext {
public:
    // Used only to label errors; nothing is opened through it.
    std::string file;
    // Scene ids to objects; filled before fields are read, so references may point forward.
    std::unordered_map<std::string, GameObject*> ids;
    // Extra lookup for ids outside this load (e.g. the scene a template is spawned into).
    std::function<GameObject*(const std::string&)> fallbackLookup;

    GameObject* FindId(const std::string& id) const;
    // Being noreturn, it lets functions such as LoadComponentRef end on a failure without a return
    // statement.
    [[noreturn]] void Fail(const std::string& path, const std::string& what) const;
};

// How references are written out: scene id when the object has one, else its name path.
struct SaveContext {
    bool inspect = false;  // for the scenario runner and inspector: refs as id or name text
};

// Old object -> its copy, for references inside a copied hierarchy.
struct RemapContext {
    std::unordered_map<const Object*, Object*> map;
    // An object missing from the map is returned unchanged. If a copied door refers to its own
    // handle and to a lamp elsewhere, the copy refers to the new handle but to the same lamp.
    Object* Remap(Object* o) const {
        if (!o) return nullptr;
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    }
};

// Describes a field to its readers; the conversion itself is chosen by the Codec. A new kind also
// needs a case in FieldKindName.
enum class FieldKind {
    Int, Float, Bool, String, Vector2, Vector3, Vector4, Quaternion, Color, Enum, Record, List,
    ObjectRef, ComponentRef, AssetRef, EventList, Other
};
const char* FieldKindName(FieldKind kind);

// One field with its C++ type erased. The void pointers are cast straight back to the class the
// field was registered on, so they must hold the address of that class's part of the object; a
// void pointer cannot be adjusted for a base at another offset.
struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Other;
    std::string typeName;  // enum, record, component or asset type where it applies
    std::function<Json(const void* self, const SaveContext&)> save;
    std::function<void(void* self, const Json&, LoadContext&, const std::string& path)> load;
    // Takes source and destination of the same registered class and passes object references
    // through the RemapContext.
    std::function<void(const void* src, void* dst, const RemapContext&)> copy;
    // The member itself, for plain fields (null for getter/setter properties); the scenario
    // runner reads event lists through it.
    std::function<void*(void* self)> address;
};

struct MethodInfo {
    std::string name;
    // Tells the caller whether invoke reads an argument; argKind has a meaning only when this is
    // 1.
    int arity = 0;  // 0 or 1
    FieldKind argKind = FieldKind::Other;
    // arg is null for arity 0; an object argument arrives as {"object": GameObject*} resolved.
    std::function<void(void* self, const Json& arg, GameObject* objectArg)> invoke;
};

// Each hook has its own bit, so a type's set fits into TypeInfo::hooks and is tested with a mask.
enum HookBits : uint32_t {
    HookUpdate = 1u << 0,
    HookLateUpdate = 1u << 1,
    HookFixedUpdate = 1u << 2,
    HookAnimatorIK = 1u << 3,
    HookApplicationPause = 1u << 4,
    HookStart = 1u << 5,
};

// A type's identity is the address of its TypeInfo, which IsA compares, so a copy would count as a
// different type. An instance can exist before registration has filled it, and its name is empty
// until then.
struct TypeInfo {
    std::string name;
    // Null ends the walks in FindField, FindMethod and IsA. RegisterRecordType leaves it null, so
    // a record exposes only its own fields.
    const TypeInfo* base = nullptr;
    bool isComponent = false;
    bool isAbstract = false;
    bool registered = false;
    uint32_t hooks = 0;
    std::function<std::unique_ptr<Component>()> create;
    // Holds only what this type adds; inherited fields are reached through base. Pointers handed
    // out by Fields and FindField lead in here, so the list should be complete before they are
    // kept.
    std::vector<FieldInfo> ownFields;
    std::vector<MethodInfo> ownMethods;

    // Base class fields first, then this type's, each in declared order.
    std::vector<const FieldInfo*> Fields() const;
    const FieldInfo* FindField(std::string_view name) const;
    const MethodInfo* FindMethod(std::string_view name) const;
    bool IsA(const TypeInfo* other) const;
};

struct EnumInfo {
    std::string name;
    // Order matters when values repeat, because NameOf returns the first match. Values are widened
    // to int64_t so that one structure serves every underlying type.
    std::vector<std::pair<std::string, int64_t>> members;
    std::optional<int64_t> ValueOf(std::string_view member) const;
    const std::string* NameOf(int64_t value) const;
};

// Types are held by pointer and live in the statics of TypeOf, whereas enum descriptions are owned
// here by value.
class TypeRegistry {
public:
    static TypeRegistry& Get();
    // False, with an error, when another type already has that name (the first one stays).
    bool Add(TypeInfo* type);
    // Null when no type has that name, as with both FindEnum overloads.
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;
    void AddEnum(std::type_index t, EnumInfo info);
    const EnumInfo* FindEnum(std::type_index t) const;
    const EnumInfo* FindEnum(std::string_view name) const;

private:
    // std::less<> allows lookup by string_view without building a string. The ordered map also
    // makes All return types sorted by name.
    std::map<std::string, TypeInfo*, std::less<>> types_;
    // Keyed by C++ type because an enum's codec knows only T; lookup by name has to scan the
    // entries.
    std::unordered_map<std::type_index, EnumInfo> enums_;
};

// One TypeInfo per C++ type, made on first use and filled in by registration.
template <class T>
TypeInfo& TypeOf() {
    // Each T gets its own static, so the returned reference stays valid for the rest of the
    // program and may be taken before T is registered.
    static TypeInfo info;
    return info;
}

// ---------------------------------------------------------------------------------------------
// Codecs: how one C++ value type is saved, loaded and copied.

template <class T, class Enable = void>
struct Codec;

namespace detail {
std::string TypeNameOfJson(const Json& j);
[[noreturn]] void Expected(LoadContext& ctx, const std::string& path, const char* what, const Json& got);
float ReadNumber(const Json& j, LoadContext& ctx, const std::string& path);
void ReadFloats(const Json& j, float* out, int n, LoadContext& ctx, const std::string& path, const char* what);
Json SaveObjectRef(const Object* o, const SaveContext& ctx);
GameObject* LoadObjectRef(const Json& j, LoadContext& ctx, const std::string& path);
Component* LoadComponentRef(const Json& j, LoadContext& ctx, const std::string& path, const TypeInfo& want,
                            const std::function<bool(Component*)>& accepts);
void LoadRecord(const TypeInfo& type, void* self, const Json& j, LoadContext& ctx, const std::string& path);
Json SaveRecord(const TypeInfo& type, const void* self, const SaveContext& ctx);
void CopyRecord(const TypeInfo& type, const void* src, void* dst, const RemapContext& ctx);
}  // namespace detail

// The general Codec has no definition, so registering a field of an unsupported type fails to
// compile. This one takes the integer types; bool is also integral but has a stricter codec of its
// own.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static FieldKind Kind() { return FieldKind::Int; }
    static std::string TypeName() { return "int"; }
    static Json Save(const T& v, const SaveContext&) { return v; }
    static void Load(T& v, const Json& j, LoadContext& ctx, const std::string& path) {
        if (!j.is_number()) detail::Expected(ctx, path, "an integer", j);
        // A number written with a fraction part is accepted if it is whole: 3.0 loads as 3, while
        // 3.5 becomes 3 when truncated, no longer compares equal, and is refused.
        if (j.is_number_float()) {
            const double d = j.get<double>();
            if (d != static_cast<double>(static_cast<int64_t>(d))) detail::Expected(ctx, path, "an integer", j);
            v = static_cast<T>(d);
        } else {
            v = j.get<T>();
        }
    }
    static void Copy(const T& s, T& d, const RemapContext&) { d = s; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static FieldKind Kind() { return FieldKind::Float; }
    static std::string TypeName() { return "float"; }
    static Json Save(const T& v, const SaveContext&) { return v; }
    static void Load(T& v, const Json& j, LoadContext& ctx, const std::string& path) {
        // Whole numbers are accepted as well, so 2 loads as 2.0. The value passes through float
        // whatever T is.
        v = static_cast<T>(detail::ReadNumber(j, ctx, path));
    }
    static void Copy(const T& s, T& d, const RemapContext&) { d = s; }
};

template <>
struct Codec<bool> {
    static FieldKind Kind() { return FieldKind::Bool; }
    static std::string TypeName() { return "bool"; }
    static Json Save(const bool& v, const SaveContext&) { return v; }
    static void Load(bool& v, const Json& j, LoadContext& ctx, const std::string& path) {
        // Numbers are not taken as truth values: 0 and 1 are errors.
        if (!j.is_boolean()) detail::Expected(ctx, path, "true or false", j);
        v = j.get<bool>();
    }
    static void Copy(const bool& s, bool& d, const RemapContext&) { d = s; }
};

template <>
struct Codec<std::string> {
    static FieldKind Kind() { return FieldKind::String; }
    static std::string TypeName() { return "string"; }
    static Json Save(const std::string& v, const SaveContext&) { return v; }
    static void Load(std::string& v, const Json& j, LoadContext& ctx, const std::string& path) {
        // No conversion from other kinds: the number 5 is refused where "5" is expected.
        if (!j.is_string()) detail::Expected(ctx, path, "a string", j);
        v = j.get<std::string>();
    }
    static void Copy(const std::string& s, std::string& d, const RemapContext&) { d = s; }
};

// Treats the value as an array of N floats, so T must consist of its components in order, with no
// padding and nothing in front of them. A vector (1, 2) saves as a two-entry array, and loading
// demands exactly N entries.
#define NW_FLOATS_CODEC(T, N, KIND, WHAT)                                                       \
    template <>                                                                                 \
    struct Codec<T> {                                                                           \
        static FieldKind Kind() { return FieldKind::KIND; }                                     \
        static std::string TypeName() { return #T; }                                            \
        static Json Save(const T& v, const SaveContext&) {                                      \
            const float* f = reinterpret_cast<const float*>(&v);                                \
            Json a = Json::array();                                                             \
            for (int i = 0; i < N; ++i) a.push_back(f[i]);                                      \
            return a;                                                                           \
        }                                                                                       \
        static void Load(T& v, const Json& j, LoadContext& ctx, const std::string& path) {      \
            detail::ReadFloats(j, reinterpret_cast<float*>(&v), N, ctx, path, WHAT);            \
        }                                                                                       \
        static void Copy(const T& s, T& d, const RemapContext&) { d = s; }                      \
    };
NW_FLOATS_CODEC(Vector2, 2, Vector2, "[x, y]")
NW_FLOATS_CODEC(Vector3, 3, Vector3, "[x, y, z]")
NW_FLOATS_CODEC(Vector4, 4, Vector4, "[x, y, z, w]")
#undef NW_FLOATS_CODEC

template <>
struct Codec<Color> {
    static FieldKind Kind() { return FieldKind::Color; }
    static std::string TypeName() { return "Color"; }
    // Writes all four channels, so a saved colour keeps its alpha and never depends on the shorter
    // forms Load accepts.
    static Json Save(const Color& c, const SaveContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
    // [r,g,b] takes alpha 1; "#RRGGBB" and "#RRGGBBAA" are accepted too.
    static void Load(Color& c, const Json& j, LoadContext& ctx, const std::string& path);
    static void Copy(const Color& s, Color& d, const RemapContext&) { d = s; }
};

// Rotations are written as Euler angles in degrees.
template <>
struct Codec<Quaternion> {
    static FieldKind Kind() { return FieldKind::Quaternion; }
    static std::string TypeName() { return "Quaternion"; }
    // Copy duplicates the quaternion itself; only JSON goes through angles.
    static Json Save(const Quaternion& q, const SaveContext&) {
        const Vector3 e = q.eulerAngles();
        return Json::array({e.x, e.y, e.z});
    }
    static void Load(Quaternion& q, const Json& j, LoadContext& ctx, const std::string& path) {
        // The angles are read into a local first, so a malformed value throws before q is touched.
        Vector3 e;
        detail::ReadFloats(j, &e.x, 3, ctx, path, "Euler angles [x, y, z]");
        q = Quaternion::Euler(e);
    }
    static void Copy(const Quaternion& s, Quaternion& d, const RemapContext&) { d = s; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static FieldKind Kind() { return FieldKind::Enum; }
    // Looked up on each call and not cached, so a registration that runs later is still seen. Null
    // means the enum is not registered.
    static const EnumInfo* Info() { return TypeRegistry::Get().FindEnum(std::type_index(typeid(T))); }
    static std::string TypeName() {
        const EnumInfo* e = Info();
        return e ? e->name : "enum";
    }
    static Json Save(const T& v, const SaveContext&) {
        const EnumInfo* e = Info();
        const auto n = static_cast<int64_t>(v);
        // A value without a member name, or an enum that is not registered, is written as its
        // number.
        if (e)
            if (const std::string* name = e->NameOf(n)) return *name;
        return n;
    }
    static void Load(T& v, const Json& j, LoadContext& ctx, const std::string& path) {
        const EnumInfo* e = Info();
        // Dereferences e, so it may be called only where e is known to be non-null, as both uses
        // below ensure.
        auto members = [e] {
            std::string names;
            for (auto& m : e->members) names += (names.empty() ? "" : ", ") + m.first + " = " + std::to_string(m.second);
            return names;
        };
        // With members Low = 0 and High = 2, the number 2 and the string "High" both load as 2,
        // while 1 fails with the list of members. An unregistered enum has nothing to check
        // against and takes any integer.
        if (j.is_number_integer()) {
            const int64_t n = j.get<int64_t>();
            if (e && !e->NameOf(n))
                ctx.Fail(path, std::to_string(n) + " is no " + e->name + " member (expected one of " + members() + ")");
            v = static_cast<T>(n);
            return;
        }
        // A string needs a registered enum; without one it falls through to the general error at
        // the end.
        if (j.is_string() && e) {
            if (auto value = e->ValueOf(j.get<std::string>())) {
                v = static_cast<T>(*value);
                return;
            }
            ctx.Fail(path, "unknown " + e->name + " member \"" + j.get<std::string>() + "\" (expected one of " +
                               members() + ")");
        }
        detail::Expected(ctx, path, "an enum member name or number", j);
    }
    static void Copy(const T& s, T& d, const RemapContext&) { d = s; }
};

template <class T>
struct Codec<std::vector<T>> {
    static FieldKind Kind() { return FieldKind::List; }
    static std::string TypeName() { return "List<" + Codec<T>::TypeName() + ">"; }
    static Json Save(const std::vector<T>& v, const SaveContext& ctx) {
        Json a = Json::array();
        for (const T& e : v) a.push_back(Codec<T>::Save(e, ctx));
        return a;
    }
    static void Load(std::vector<T>& v, const Json& j, LoadContext& ctx, const std::string& path) {
        if (!j.is_array()) detail::Expected(ctx, path, "a list", j);
        // The list is built aside and moved in only when every element has loaded, so a failure
        // leaves v as it was. The old contents are replaced, not merged, and each element starts
        // from its default value.
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) Codec<T>::Load(out[i], j[i], ctx, path + "[" + std::to_string(i) + "]");
        v = std::move(out);
    }
    static void Copy(const std::vector<T>& s, std::vector<T>& d, const RemapContext& ctx) {
        // Elements go through their own codec, not a plain vector copy, so references inside a
        // list are remapped too.
        std::vector<T> out(s.size());
        for (size_t i = 0; i < s.size(); ++i) Codec<T>::Copy(s[i], out[i], ctx);
        d = std::move(out);
    }
};

// Defined in the source file because GameObject is only declared in this header, and the
// conversions need the full class.
template <>
struct Codec<Ref<GameObject>> {
    static FieldKind Kind() { return FieldKind::ObjectRef; }
    static std::string TypeName() { return "GameObject"; }
    static Json Save(const Ref<GameObject>& r, const SaveContext& ctx);
    static void Load(Ref<GameObject>& r, const Json& j, LoadContext& ctx, const std::string& path);
    static void Copy(const Ref<GameObject>& s, Ref<GameObject>& d, const RemapContext& ctx);
};

// References to components of type T (Transform and every component type).
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static FieldKind Kind() { return FieldKind::ComponentRef; }
    static std::string TypeName() { return TypeOf<T>().name; }
    static Json Save(const Ref<T>& r, const SaveContext& ctx) {
        const Object* o = r.get();  // T is complete where the codec is used
        return detail::SaveObjectRef(o, ctx);
    }
    static void Load(Ref<T>& r, const Json& j, LoadContext& ctx, const std::string& path) {
        // The TypeInfo supplies names for matching and messages, while the lambda decides by
        // dynamic_cast whether a component can really be held as a T.
        Component* c = detail::LoadComponentRef(j, ctx, path, TypeOf<T>(),
                                                [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
        r = Ref<T>(c ? dynamic_cast<T*>(static_cast<Object*>(c)) : nullptr);
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, const RemapContext& ctx) {
        // The mapped object may be of another class, so the cast is checked, and a mismatch gives
        // an empty reference.
        Object* o = ctx.Remap(static_cast<Object*>(s.get()));
        d = Ref<T>(o ? dynamic_cast<T*>(o) : nullptr);
    }
};

// Plain records (structs registered with NW_REGISTER_RECORD) read and write their own fields.
template <class T>
struct Codec<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<Object, T> && std::is_default_constructible_v<T> &&
                                 std::is_same_v<decltype(T::kIsReflectedRecord), const bool>>> {
    // Chosen only for structs that contain NW_RECORD, whose constant the template condition looks
    // for. Other classes have no such member and drop out of the selection without an error.
    static FieldKind Kind() { return FieldKind::Record; }
    static std::string TypeName() { return TypeOf<T>().name; }
    static Json Save(const T& v, const SaveContext& ctx) { return detail::SaveRecord(TypeOf<T>(), &v, ctx); }
    static void Load(T& v, const Json& j, LoadContext& ctx, const std::string& path) {
        // Loads in place, so keys left out of the JSON keep whatever v already holds.
        detail::LoadRecord(TypeOf<T>(), &v, j, ctx, path);
    }
    static void Copy(const T& s, T& d, const RemapContext& ctx) { detail::CopyRecord(TypeOf<T>(), &s, &d, ctx); }
};

// ---------------------------------------------------------------------------------------------
// Building a type's description.

template <class C>
class TypeBuilder {
public:
    // Keeps a reference, so the TypeInfo must outlive the builder; the statics from TypeOf do.
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class V>
    TypeBuilder& Field(std::string name, V C::*member) {
        // V is deduced from the member pointer and fixes the codec at compile time. The functions
        // below capture only that pointer and receive the object at each call.
        FieldInfo f;
        f.name = std::move(name);
        f.kind = Codec<V>::Kind();
        // A copy taken now, so for enums, records and components it holds the name known at this
        // moment.
        f.typeName = Codec<V>::TypeName();
        f.save = [member](const void* self, const SaveContext& ctx) {
            return Codec<V>::Save(static_cast<const C*>(self)->*member, ctx);
        };
        f.load = [member](void* self, const Json& j, LoadContext& ctx, const std::string& path) {
            Codec<V>::Load(static_cast<C*>(self)->*member, j, ctx, path);
        };
        f.copy = [member](const void* src, void* dst, const RemapContext& ctx) {
            Codec<V>::Copy(static_cast<const C*>(src)->*member, static_cast<C*>(dst)->*member, ctx);
        };
        // Gives direct access to the stored member; writing through it bypasses the codec.
        f.address = [member](void* self) -> void* { return &(static_cast<C*>(self)->*member); };
        info_.ownFields.push_back(std::move(f));
        return *this;
    }

    // A value with a getter and a setter, for engine components that must act on a change.
    // The setter may take the value or a const reference to it.
    template <class V, class S>
    TypeBuilder& Property(std::string name, V (C::*get)() const, void (C::*set)(S)) {
        // Strips const and reference from the setter's parameter, so both void Set(V) and void
        // Set(const V&) pass, while a setter of another type stops the build.
        static_assert(std::is_same_v<std::remove_cvref_t<S>, V>, "getter and setter must agree on the type");
        FieldInfo f;
        f.name = std::move(name);
        f.kind = Codec<V>::Kind();
        f.typeName = Codec<V>::TypeName();
        f.save = [get](const void* self, const SaveContext& ctx) { return Codec<V>::Save((static_cast<const C*>(self)->*get)(), ctx); };
        f.load = [get, set](void* self, const Json& j, LoadContext& ctx, const std::string& path) {
            // Starts from the current value so that a record given only some of its keys keeps the
            // rest. The setter runs once, after the whole value has loaded; if loading throws, the
            // object is unchanged.
            V v = (static_cast<C*>(self)->*get)();
            Codec<V>::Load(v, j, ctx, path);
            (static_cast<C*>(self)->*set)(v);
        };
        f.copy = [get, set](const void* src, void* dst, const RemapContext& ctx) {
            // Starts from the destination's value, lets the codec remap references into it, then
            // hands the result to the setter. Copying therefore has the same side effects as
            // assigning.
            V v = (static_cast<C*>(dst)->*get)();
            Codec<V>::Copy((static_cast<const C*>(src)->*get)(), v, ctx);
            (static_cast<C*>(dst)->*set)(v);
        };
        // The address function stays empty, since the getter may compute its result, so callers
        // must test it before use.
        info_.ownFields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& Method(std::string name, void (C::*fn)()) {
        MethodInfo m;
        m.name = std::move(name);
        m.arity = 0;
        // Both arguments are ignored, so a caller may pass anything for a method of arity 0.
        m.invoke = [fn](void* self, const Json&, GameObject*) { (static_cast<C*>(self)->*fn)(); };
        info_.ownMethods.push_back(std::move(m));
        return *this;
    }
    template <class A>
    TypeBuilder& Method(std::string name, void (C::*fn)(A)) {
        using V = std::remove_cvref_t<A>;
        // V is the parameter type without const and reference, so a method taking const
        // std::string& gets a local std::string to bind to.
        MethodInfo m;
        m.name = std::move(name);
        m.arity = 1;
        // A raw object pointer has no codec; it comes ready resolved in the third argument, and
        // the JSON is not read.
        if constexpr (std::is_same_v<V, GameObject*>) {
            m.argKind = FieldKind::ObjectRef;
            m.invoke = [fn](void* self, const Json&, GameObject* obj) { (static_cast<C*>(self)->*fn)(obj); };
        } else {
            m.argKind = Codec<V>::Kind();
            m.invoke = [fn](void* self, const Json& arg, GameObject*) {
                // The argument is converted on every call, before the method runs, so a value of
                // the wrong kind throws LoadError and the method is not entered. The context is
                // empty: it has no ids and no fallback lookup.
                V v{};
                LoadContext ctx;
                Codec<V>::Load(v, arg, ctx, "arg");
                (static_cast<C*>(self)->*fn)(v);
            };
        }
        info_.ownMethods.push_back(std::move(m));
        return *this;
    }

private:
    TypeInfo& info_;
};

// Returns true only so that a static variable can be initialised with the call, which is how the
// macro makes it run at startup.
template <class T>
bool RegisterEnum(std::string name, std::vector<std::pair<std::string, T>> members) {
    EnumInfo e;
    e.name = std::move(name);
    // Keeps the order given, which decides the saved name when two members share a value.
    for (auto& [n, v] : members) e.members.emplace_back(n, static_cast<int64_t>(v));
    TypeRegistry::Get().AddEnum(std::type_index(typeid(T)), std::move(e));
    return true;
}

template <class T>
bool RegisterRecordType(const char* name, void (*fill)(TypeBuilder<T>&)) {
    // Must run once per type, because fill appends to the field list and a second run would add
    // every field again.
    TypeInfo& info = TypeOf<T>();
    // The name is set before fill, so a record holding a list of its own type can already read it,
    // and before Add, which uses it as the key.
    info.name = name;
    info.registered = true;
    TypeBuilder<T> b(info);
    fill(b);
    TypeRegistry::Get().Add(&info);
    return true;
}

}  // namespace nw

// A record type: a plain struct read and written field by field. Put NW_RECORD inside the struct.
#define NW_RECORD static constexpr bool kIsReflectedRecord = true

// The fill function is declared first so that the static initialiser can refer to it; the braces
// written after the macro become its body, with t as the builder: NW_REGISTER_RECORD(Item) {
// t.Field("count", &Item::count); }. T is pasted into identifiers, so it must be a plain name
// without "::". Use it in a source file: in a header, each file including it would register the
// type again.
#define NW_REGISTER_RECORD(T)                                                                   \
    static void nw_fill_##T(::nw::TypeBuilder<T>& t);                                          \
    [[maybe_unused]] static const bool nw_registered_##T = ::nw::RegisterRecordType<T>(#T, &nw_fill_##T); \
    static void nw_fill_##T([[maybe_unused]] ::nw::TypeBuilder<T>& t)

// The member list arrives as variadic arguments because its commas would otherwise split it, as in
// NW_REGISTER_ENUM(Mode, {{"Off", Mode::Off}, {"On", Mode::On}}). T must be a plain name here too.
#define NW_REGISTER_ENUM(T, ...) \
    [[maybe_unused]] static const bool nw_registered_enum_##T = ::nw::RegisterEnum<T>(#T, __VA_ARGS__)
