#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "scene/texture_map.h"

// How a scene's texture files are read.
enum class TextureReading {
    Decode,     // loaded whole, for rendering
    CheckOnly,  // only checked to open as images (TextureMap::unread): for the camera alone
};

// The texture maps of a scene, one per file name, loaded on first use and kept until the
// scene goes.
class TextureCache {
public:
    TextureReading reading = TextureReading::Decode;
    // The time spent reading texture files so far, in seconds.
    double loadSeconds = 0.0;

    // The cached map for this exact name, loading it on first use. Throws
    // TextureMapException (and caches nothing) when the image cannot be loaded.
    TextureMap* get(const std::string& fileName);

    std::size_t size() const { return maps.size(); }
    void clear() { maps.clear(); }

private:
    std::map<std::string, std::unique_ptr<TextureMap>> maps;
};
