/*
 * Puts three ways to find a ray's nearest hit behind one interface: a BSP tree, an Embree index or
 * a plain pass over the object list. makeNearestHitStructure picks and builds one, and
 * prepareNearestHit passes that function to the scene, which supplies the objects and bounds.
 * bspTreeOf reaches back through the interface to the tree itself.
 */
#include "accel/nearest_hit_factory.h"

#include "accel/bsp_tree.h"
#include "accel/embree_index.h"
#include "scene/scene.h"
#include "scene/scene_object.h"

namespace {

// Tree shape of every scene: at most 8192 leaves; cells of up to 5 objects are not split.
constexpr std::uint16_t BspMaxDepth = 13;
constexpr std::uint32_t BspLeafSize = 5;

class BspNearestHit final : public NearestHitStructure {
public:
    BspNearestHit(const std::vector<SceneObject*>& objects, const BoundingBox& sceneBounds) {
        tree.build(objects, BspMaxDepth, BspLeafSize, sceneBounds);
    }
    bool nearest(const Ray& ray, Intersection& isect, WalkCounts* counts) const override {
        const ClipResult clip = tree.clipRay(ray);
        // A ray that fails the clip never reaches traverse; for the others the clip distances
        // bound the walk.
        return clip.hit && tree.traverse(ray, isect, clip.tMin, clip.tMax, 0, counts);
    }
    BspTree tree;
};

class EmbreeNearestHit final : public NearestHitStructure {
public:
    EmbreeNearestHit(const std::vector<SceneObject*>& objects, const BoundingBox& sceneBounds)
        : index(objects, sceneBounds) {}
    bool nearest(const Ray& ray, Intersection& isect, WalkCounts* counts) const override {
        return index.nearest(ray, isect, counts);
    }

private:
    EmbreeIndex index;
};

// Every object in list order.
class ListNearestHit final : public NearestHitStructure {
public:
    explicit ListNearestHit(const std::vector<SceneObject*>& objects) : objects(objects) {}
    bool nearest(const Ray& ray, Intersection& isect, WalkCounts* counts) const override {
        if (counts) {
            // The list's full length is added whether or not the ray hits, so 100 objects count as
            // 100 tests per ray.
            counts->objectTests += objects.size();
        }
        return nearestInList(objects, ray, isect, false);
    }

private:
    const std::vector<SceneObject*>& objects;
};

}  // namespace

std::unique_ptr<NearestHitStructure> makeNearestHitStructure(Accel accel,
                                                             const std::vector<SceneObject*>& objects,
                                                             const BoundingBox& sceneBounds) {
    switch (accel) {
        case Accel::Bsp:
            return std::make_unique<BspNearestHit>(objects, sceneBounds);
        case Accel::Embree:
            return std::make_unique<EmbreeNearestHit>(objects, sceneBounds);
        case Accel::None:
            break;
    }
    // Accel::None leaves the switch and ends here, which also makes the plain list the fallback
    // for a value no case names.
    return std::make_unique<ListNearestHit>(objects);
}

void prepareNearestHit(Scene& scene, Accel accel) { scene.prepare(accel, makeNearestHitStructure); }

const BspTree* bspTreeOf(const Scene& scene) {
    // The cast gives null for a null structure as well as for one of another type, so callers must
    // check the result.
    const auto* bsp = dynamic_cast<const BspNearestHit*>(scene.structure(Accel::Bsp));
    return bsp ? &bsp->tree : nullptr;
}
