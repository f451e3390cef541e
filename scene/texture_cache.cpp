#include "scene/texture_cache.h"

TextureMap* TextureCache::get(const std::string& fileName) {
    auto found = maps.find(fileName);
    if (found != maps.end()) {
        return found->second.get();
    }
    auto map = std::make_unique<TextureMap>(fileName);  // throws before anything is cached
    TextureMap* result = map.get();
    maps.emplace(fileName, std::move(map));
    return result;
}
