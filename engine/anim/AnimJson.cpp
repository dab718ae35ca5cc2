#include "engine/anim/AnimJson.h"

namespace nw::animjson {

namespace {
std::string Shown(const Json& j) {
    std::string s = j.dump();
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}
[[noreturn]] void Expected(const Json& got, const char* what, const std::string& file, const std::string& path) {
    Fail(file, path, std::string("expected ") + what + ", got " + detail::TypeNameOfJson(got) + " " + Shown(got));
}
}  // namespace

void Fail(const std::string& file, const std::string& path, const std::string& what) {
    throw LoadError(file, path, what);
}

void ExpectObject(const Json& j, const std::string& file, const std::string& path) {
    if (!j.is_object()) Expected(j, "an object", file, path);
}
void ExpectArray(const Json& j, const std::string& file, const std::string& path) {
    if (!j.is_array()) Expected(j, "a list", file, path);
}

const Json* Member(const Json& obj, std::string_view name) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(std::string(name));
    return it == obj.end() ? nullptr : &*it;
}

float Number(const Json& obj, std::string_view name, float fallback, const std::string& file, const std::string& path) {
    const Json* m = Member(obj, name);
    if (!m) return fallback;
    if (!m->is_number()) Expected(*m, "a number", file, Field(path, name));
    const float v = m->get<float>();
    if (!std::isfinite(v)) Fail(file, Field(path, name), "expected a finite number");
    return v;
}

int Integer(const Json& obj, std::string_view name, int fallback, const std::string& file, const std::string& path) {
    const Json* m = Member(obj, name);
    if (!m) return fallback;
    if (!m->is_number_integer()) Expected(*m, "an integer", file, Field(path, name));
    return m->get<int>();
}

bool Boolean(const Json& obj, std::string_view name, bool fallback, const std::string& file, const std::string& path) {
    const Json* m = Member(obj, name);
    if (!m) return fallback;
    if (!m->is_boolean()) Expected(*m, "true or false", file, Field(path, name));
    return m->get<bool>();
}

std::string String(const Json& obj, std::string_view name, const std::string& fallback, const std::string& file,
                   const std::string& path) {
    const Json* m = Member(obj, name);
    if (!m || m->is_null()) return fallback;
    if (!m->is_string()) Expected(*m, "a string", file, Field(path, name));
    return m->get<std::string>();
}

std::string RequiredString(const Json& obj, std::string_view name, const std::string& file, const std::string& path) {
    const Json* m = Member(obj, name);
    if (!m) Fail(file, path, "missing \"" + std::string(name) + "\"");
    if (!m->is_string() || m->get<std::string>().empty()) Expected(*m, "a non-empty string", file, Field(path, name));
    return m->get<std::string>();
}

Vector3 Vec3(const Json& j, const std::string& file, const std::string& path) {
    if (!j.is_array() || j.size() != 3) Expected(j, "[x, y, z]", file, path);
    Vector3 v;
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number()) Expected(j[i], "a number", file, Index(path, i));
        v[static_cast<int>(i)] = j[i].get<float>();
        if (!std::isfinite(v[static_cast<int>(i)])) Fail(file, Index(path, i), "expected a finite number");
    }
    return v;
}

Vector3 Vec3Member(const Json& obj, std::string_view name, Vector3 fallback, const std::string& file,
                   const std::string& path) {
    const Json* m = Member(obj, name);
    return m ? Vec3(*m, file, Field(path, name)) : fallback;
}

Color ColorMember(const Json& obj, std::string_view name, Color fallback, const std::string& file,
                  const std::string& path) {
    const Json* m = Member(obj, name);
    if (!m) return fallback;
    LoadContext ctx;
    ctx.file = file;
    Color c = fallback;
    Codec<Color>::Load(c, *m, ctx, Field(path, name));
    return c;
}

void OnlyMembers(const Json& obj, std::initializer_list<std::string_view> allowed, const std::string& file,
                 const std::string& path) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (std::string_view a : allowed) ok = ok || it.key() == a;
        if (ok) continue;
        std::string names;
        for (std::string_view a : allowed) names += (names.empty() ? "" : ", ") + std::string(a);
        Fail(file, Field(path, it.key()), "unknown member (expected one of " + names + ")");
    }
}

}  // namespace nw::animjson
