#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tracer/pixel_channels.h"
#include "tracer/render_request.h"

class Scene;

// The channels of a finished call: those asked for, made and filled; the others null.
struct ChannelImage {
    int width = 0;
    int height = 0;
    PixelChannels channels;
};

enum class ObjectKind { Sphere, Box, Square, Cylinder, Cone, Trimesh, TrimeshFace, Other };

// The names Python shows: "sphere", ..., "trimesh face".
const char* kindName(ObjectKind kind);

// One entry of the scene's object list.
struct CataloguedObject {
    ObjectKind kind = ObjectKind::Other;
    std::int32_t mesh = -1;  // a face's mesh, by its index; -1 for anything else
    // The scene file's name of the material its hits are shaded with; null for none. A face
    // goes by its mesh's material, and has none when the mesh gives its points materials of
    // their own (hits blend those).
    const std::string* material = nullptr;
};

// What each object of a scene is, and where each lies in the object list.
struct ObjectCatalogue {
    ObjectIndex index;
    std::vector<CataloguedObject> objects;
};

ObjectCatalogue catalogueOf(const Scene& scene);
