/*
 * Looks up a texture by name, reading, timing and storing it on a miss.
 */
#include "scene/texture_cache.h"

#include <chrono>

TextureMap* TextureCache::get(const std::string& fileName) {
    auto found = maps.find(fileName);
    if (found != maps.end()) {
        return found->second.get();
    }
    const auto start = std::chrono::steady_clock::now();
    // Both throw before anything is cached.
    std::unique_ptr<TextureMap> map = reading == TextureReading::Decode
                                          ? std::make_unique<TextureMap>(fileName)
                                          : TextureMap::unread(fileName);
    // A read that throws skips this, so failed loads add no time.
    loadSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Taken before the move below leaves `map` null.
    TextureMap* result = map.get();
    maps.emplace(fileName, std::move(map));
    return result;
}
