#pragma once
// Content assets (animator controllers, sound recipes, item definitions, templates, pictures)
// loaded once by path and shared. Each asset type registers a loader; a scene field of type
// AssetRef<T> is written {"asset": "content/..."} and is loaded with the scene.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "engine/io/Json.h"
#include "engine/io/Paths.h"
#include "engine/reflect/Reflect.h"

namespace nw {

class Asset {
public:
    virtual ~Asset() = default;
    const std::string& path() const { return path_; }

private:
    friend class AssetCache;
    std::string path_;
};

// path relative to the repository root -> asset; error text out when it fails.
using AssetLoaderFn = std::function<std::shared_ptr<Asset>(const std::string& path, std::string& error)>;

class AssetCache {
public:
    static AssetCache& Get();
    void RegisterLoader(std::type_index type, std::string typeName, AssetLoaderFn loader);
    std::shared_ptr<Asset> Load(std::type_index type, const std::string& path, std::string& error);
    std::string TypeName(std::type_index type) const;
    // Forget everything loaded (tests, content reload).
    void Clear();

private:
    mutable std::mutex mutex_;
    std::map<std::type_index, std::pair<std::string, AssetLoaderFn>> loaders_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> cache_;
};

template <class T>
bool RegisterAssetLoader(const char* typeName,
                         std::function<std::shared_ptr<T>(const std::string& path, std::string& error)> loader) {
    AssetCache::Get().RegisterLoader(std::type_index(typeid(T)), typeName,
                                     [loader](const std::string& path, std::string& error) -> std::shared_ptr<Asset> {
                                         return loader(path, error);
                                     });
    return true;
}

// Reads a JSON content file and hands it to parse(json); a file that cannot be read or parsed,
// or a LoadError from parse, comes back as `error` (naming the file) and a null asset.
template <class Parse>
auto LoadJsonAsset(const std::string& path, std::string& error, Parse&& parse) -> decltype(parse(std::declval<const Json&>())) {
    auto parsed = ParseJsonFile(ContentPath(path));
    if (!parsed.Ok()) {
        error = parsed.Error();
        return nullptr;
    }
    try {
        return parse(*parsed);
    } catch (const LoadError& e) {
        error = e.what();
        return nullptr;
    }
}

namespace Assets {
template <class T>
std::shared_ptr<T> Load(const std::string& path, std::string* error = nullptr) {
    std::string err;
    auto a = AssetCache::Get().Load(std::type_index(typeid(T)), path, err);
    if (error) *error = err;
    return std::dynamic_pointer_cast<T>(a);
}
}  // namespace Assets

template <class T>
class AssetRef {
public:
    AssetRef() = default;
    explicit AssetRef(std::shared_ptr<T> a) : asset_(std::move(a)) {}
    T* get() const { return asset_.get(); }
    T* operator->() const { return asset_.get(); }
    T& operator*() const { return *asset_; }
    explicit operator bool() const { return asset_ != nullptr; }
    const std::shared_ptr<T>& shared() const { return asset_; }
    std::string path() const { return asset_ ? asset_->path() : std::string(); }

private:
    std::shared_ptr<T> asset_;
};

template <class T>
struct Codec<AssetRef<T>> {
    static FieldKind Kind() { return FieldKind::AssetRef; }
    static std::string TypeName() { return AssetCache::Get().TypeName(std::type_index(typeid(T))); }
    static Json Save(const AssetRef<T>& r, const SaveContext& ctx) {
        if (!r) return nullptr;
        if (ctx.inspect) return r.path();
        return Json{{"asset", r.path()}};
    }
    static void Load(AssetRef<T>& r, const Json& j, LoadContext& ctx, const std::string& path) {
        if (j.is_null()) {
            r = AssetRef<T>();
            return;
        }
        if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
            detail::Expected(ctx, path, "{\"asset\": \"content/...\"} or null", j);
        std::string error;
        auto a = Assets::Load<T>(j["asset"].get<std::string>(), &error);
        if (!a) ctx.Fail(path, error.empty() ? "cannot load asset " + j["asset"].get<std::string>() : error);
        r = AssetRef<T>(std::move(a));
    }
    static void Copy(const AssetRef<T>& s, AssetRef<T>& d, const RemapContext&) { d = s; }
};

}  // namespace nw
