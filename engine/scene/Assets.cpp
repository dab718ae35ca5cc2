/*
 * Keeps one table of loaders by C++ type and one of loaded assets by type and path, both guarded
 * by the same mutex. A load tries the cached asset first, then runs the loader, and stores the
 * result only on success, so a failed path is tried again on the next request.
 */
#include "engine/scene/Assets.h"

namespace nw {

AssetCache& AssetCache::Get() {
    static AssetCache cache;
    return cache;
}

void AssetCache::RegisterLoader(std::type_index type, std::string typeName, AssetLoaderFn loader) {
    std::lock_guard lock(mutex_);
    loaders_[type] = {std::move(typeName), std::move(loader)};
}

std::string AssetCache::TypeName(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto it = loaders_.find(type);
    return it == loaders_.end() ? std::string("asset") : it->second.first;
}

std::shared_ptr<Asset> AssetCache::Load(std::type_index type, const std::string& path, std::string& error) {
    AssetLoaderFn loader;
    {
        std::lock_guard lock(mutex_);
        auto cached = cache_.find({type, path});
        if (cached != cache_.end()) return cached->second;
        auto it = loaders_.find(type);
        if (it == loaders_.end()) {
            error = path + ": no loader for this kind of asset";
            return nullptr;
        }
        loader = it->second.second;
    }
    // Runs unlocked on a copy of the loader, because a loader that loads further assets would
    // otherwise deadlock on this non-recursive mutex.
    std::shared_ptr<Asset> a = loader(path, error);
    if (!a) {
        if (error.empty()) error = path + ": cannot be loaded";
        return nullptr;
    }
    a->path_ = path;
    std::lock_guard lock(mutex_);
    cache_[{type, path}] = a;
    return a;
}

void AssetCache::Clear() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

}  // namespace nw
