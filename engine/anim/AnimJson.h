#pragma once
// Reading helpers shared by the clip, rig and controller loaders: every failure throws a
// LoadError with the file, the JSON path and what was expected.
#include <string>
#include <string_view>

#include "engine/base/Math.h"
#include "engine/io/Json.h"
#include "engine/reflect/Reflect.h"

namespace nw::animjson {

inline std::string Field(const std::string& path, std::string_view name) { return JsonPathField(path, name); }
inline std::string Index(const std::string& path, size_t i) { return JsonPathIndex(path, i); }

[[noreturn]] void Fail(const std::string& file, const std::string& path, const std::string& what);
void ExpectObject(const Json& j, const std::string& file, const std::string& path);
void ExpectArray(const Json& j, const std::string& file, const std::string& path);
// The member, or null when absent.
const Json* Member(const Json& obj, std::string_view name);

float Number(const Json& obj, std::string_view name, float fallback, const std::string& file, const std::string& path);
int Integer(const Json& obj, std::string_view name, int fallback, const std::string& file, const std::string& path);
bool Boolean(const Json& obj, std::string_view name, bool fallback, const std::string& file, const std::string& path);
std::string String(const Json& obj, std::string_view name, const std::string& fallback, const std::string& file,
                   const std::string& path);
// A required string member.
std::string RequiredString(const Json& obj, std::string_view name, const std::string& file, const std::string& path);
Vector3 Vec3(const Json& j, const std::string& file, const std::string& path);
Vector3 Vec3Member(const Json& obj, std::string_view name, Vector3 fallback, const std::string& file,
                   const std::string& path);
Color ColorMember(const Json& obj, std::string_view name, Color fallback, const std::string& file,
                  const std::string& path);
// Fails on any member not in `allowed` (catches typos such as "hasExitTme").
void OnlyMembers(const Json& obj, std::initializer_list<std::string_view> allowed, const std::string& file,
                 const std::string& path);

}  // namespace nw::animjson
