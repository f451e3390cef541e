// The camera rays' channels of a loaded scene, and the catalogue of its objects.
#include "accel/nearest_hit_factory.h"
#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "tracer/session_render.h"
#include "tracer/scene_session.h"
#include "tracer/ray_tracer.h"
#include "tracer/render.h"
#include "tracer/render_limits.h"
#include "scene/scene.h"

namespace {

// Tries one cast after another on the object's dynamic type. A type that matches none, or a null
// pointer, ends as Other.
ObjectKind kindOf(const SceneObject* object) {
    if (dynamic_cast<const TrimeshFace*>(object)) {
        return ObjectKind::TrimeshFace;  // first: the common case in large scenes
    }
    if (dynamic_cast<const Sphere*>(object)) {
        return ObjectKind::Sphere;
    }
    if (dynamic_cast<const Box*>(object)) {
        return ObjectKind::Box;
    }
    if (dynamic_cast<const Square*>(object)) {
        return ObjectKind::Square;
    }
    if (dynamic_cast<const Cylinder*>(object)) {
        return ObjectKind::Cylinder;
    }
    if (dynamic_cast<const Cone*>(object)) {
        return ObjectKind::Cone;
    }
    if (dynamic_cast<const Trimesh*>(object)) {
        return ObjectKind::Trimesh;
    }
    return ObjectKind::Other;
}

}  // namespace

// There is no default case, so a compiler can warn about a kind added without a name. Other leaves
// the switch and gets the general word.
const char* kindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Sphere:
            return "sphere";
        case ObjectKind::Box:
            return "box";
        case ObjectKind::Square:
            return "square";
        case ObjectKind::Cylinder:
            return "cylinder";
        case ObjectKind::Cone:
            return "cone";
        case ObjectKind::Trimesh:
            return "trimesh";
        case ObjectKind::TrimeshFace:
            return "trimesh face";
        case ObjectKind::Other:
            break;
    }
    return "object";
}

// Entry k describes scene.objects[k], so a position found in `index` serves for the catalogue, the
// object list and the material names alike.
ObjectCatalogue catalogueOf(const Scene& scene) {
    ObjectCatalogue catalogue{objectIndexOf(scene), {}};
    catalogue.objects.resize(scene.objects.size());
    for (std::size_t k = 0; k < scene.objects.size(); ++k) {
        const SceneObject* object = scene.objects[k].get();
        CataloguedObject& entry = catalogue.objects[k];
        entry.kind = kindOf(object);
        if (entry.kind != ObjectKind::TrimeshFace) {
            entry.material = scene.materialNames.find(k);
            continue;
        }
        // The static_cast holds because kindOf has just proved the type with a dynamic_cast.
        const Trimesh* mesh = static_cast<const TrimeshFace*>(object)->mesh;
        const auto found = catalogue.index.find(mesh);
        if (found == catalogue.index.end()) {
            continue;  // a mesh outside the list: scenes built in code only
        }
        // If the face's mesh is object 4, the face records mesh 4 and below takes the material
        // name kept for object 4, not one of its own.
        entry.mesh = found->second;
        if (mesh->materials.empty()) {
            entry.material = scene.materialNames.find(static_cast<std::size_t>(entry.mesh));
        }
    }
    return catalogue;
}

// Built at the first call and then kept. With call_once, threads that ask meanwhile wait for the
// one building it, and if building throws, the next call tries again.
const ObjectCatalogue& SceneSession::objectCatalogue() {
    std::call_once(catalogued,
                   [this] { catalogue = std::make_unique<ObjectCatalogue>(catalogueOf(*scene)); });
    return *catalogue;
}

std::optional<ChannelImage> SceneSession::channels(const RenderRequest& request,
                                                   const std::function<bool(double)>& keepGoing) {
    const RenderPlan planned = plan(request);
    const ChannelNames names = request.channels;
    // Comes after plan, which throws on a refused request, so no structure is prepared for a
    // render that will not run.
    prepareNearestHit(*scene, request.accel);
    ChannelImage image;
    PixelChannels& found = image.channels;
    found.wantDepth = names.depth;
    found.wantNormal = names.normal;
    found.wantObject = names.object;
    if (names.object) {
        // Points into the session's own catalogue, which stays in place as long as the session
        // does.
        found.index = &objectCatalogue().index;
    }
    RenderJob job = planned.job;
    // The job only points at the channels, so `image` has to outlive runRender.
    job.channels = &found;
    RayTracer tracer(*scene);
    tracer.useCamera(planned.camera);
    const RenderOutcome outcome = runRender(tracer, job, keepGoing);
    if (outcome == RenderOutcome::OutOfMemory) {
        throw NotEnoughMemory(notEnoughMemoryMessage(request.width, planned.height));
    }
    // A render that was stopped gives nothing, so the caller never sees channels filled in part.
    if (outcome != RenderOutcome::Finished) {
        return std::nullopt;
    }
    image.width = job.width;
    // The rows of the job, not the planned height: a band of 10 rows gives an image 10 high.
    image.height = job.rows;
    return image;
}
