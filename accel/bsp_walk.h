#pragma once

#include <cmath>
#include <cstdint>

#include "accel/bsp_tree.h"
#include "accel/ray_slabs.h"
#include "scene/intersection.h"
#include "scene/scene_object.h"

// The walk of one ray through a BspTree, shared by the tree's own query and the walk of a
// packet of rays, which visits the same cells in the same order for each of its rays.

// Results of the objects already tested during one walk. An object that spans several cells is
// met again in each, and its test gives the same answer every time, so the answer is kept.
// Hits that carry a material of their own are not kept (copying them would allocate).
class TestedObjects {
public:
    // Plain fields, so that a walk does not clear every slot when it starts.
    struct Entry {
        bool hit;
        double t;
        double normal[3];
        double u, v;
    };

    // The kept answer for the object, or null.
    const Entry* answerFor(const SceneObject* object) const {
        const int slot = slotOf(object);
        return keys[slot] == object ? &entries[slot] : nullptr;
    }
    void keep(const SceneObject* object, bool hit, const Intersection& result) {
        if (hit && result.hasOwnMaterial()) {
            return;
        }
        const int slot = slotOf(object);
        keys[slot] = object;
        entries[slot].hit = hit;
        if (hit) {
            entries[slot].t = result.t;
            entries[slot].normal[0] = result.normal.x;
            entries[slot].normal[1] = result.normal.y;
            entries[slot].normal[2] = result.normal.z;
            entries[slot].u = result.u;
            entries[slot].v = result.v;
        }
    }

private:
    static constexpr int Slots = 16;
    static int slotOf(const SceneObject* object) {
        return static_cast<int>((reinterpret_cast<std::uintptr_t>(object) >> 4) & (Slots - 1));
    }
    const SceneObject* keys[Slots] = {};
    Entry entries[Slots];  // meaningful where keys is set
};

// One walk of one ray: the ray prepared for box tests, the ray carried into the space of the
// transform tested last (which consecutive objects of one mesh share), and the objects tested.
class Walk {
public:
    Walk(const BspTree& tree, const Ray& r, Intersection& result, WalkCounts* walkCounts)
        : counts(walkCounts),
          nodes(tree.walkNodes.data()),
          leafObjects(tree.leafObjects.data()),
          leafBoxes(tree.leafBoxes),
          leafIndex(tree.leafIndex),
          ray(r),
          isect(result),
          slabs(r) {}

    // The whole walk from the node `root` over the stretch [tmin, tmax] of the ray.
    bool run(std::uint32_t root, double tmin, double tmax) {
        return slabs.regular ? visit<true>(root, tmin, tmax) : visit<false>(root, tmin, tmax);
    }

    // One leaf cell of the walk, whose stretch of the ray ends at tmax: true when its nearest
    // hit is accepted (then in the result record).
    bool visitCell(const WalkNode& leaf, double tmax) {
        return slabs.regular ? visitCellAs<true>(leaf, tmax) : visitCellAs<false>(leaf, tmax);
    }

private:
    template <bool Regular>
    static double enters(const RaySlabs& slabs, const FloatBox& box) {
        return Regular ? entryDistanceRegular(slabs, box) : entryDistance(slabs, box);
    }

    template <bool Regular>
    bool visit(std::uint32_t root, double tmin, double tmax);
    // visitCell for slabs of the kind Regular says.
    template <bool Regular>
    bool visitCellAs(const WalkNode& leaf, double tmax) {
        if (counts) {
            ++counts->leafVisits;
        }
        return leaf.indexed != LeafIndex::NoRoot ? visitIndexedLeaf<Regular>(leaf, tmax)
                                                 : visitLeaf(leaf, tmax);
    }
    bool visitLeaf(const WalkNode& leaf, double tmax);
    template <bool Regular>
    bool visitIndexedLeaf(const WalkNode& leaf, double tmax);
    bool visitLeafInOrder(const WalkNode& leaf, double tmax);

    // Tests the object into a fresh record; true when it hit. Notes a NaN distance, which
    // makes the order of candidates matter.
    bool test(const SceneObject& object, Intersection& candidate) {
        // Counted whether or not a kept answer saves the call: which answers are kept depends
        // on where the objects lie in memory, and the counts must not.
        if (counts) {
            ++counts->objectTests;
        }
        if (const TestedObjects::Entry* kept = tested.answerFor(&object)) {
            if (!kept->hit) {
                return false;
            }
            candidate.object = &object;
            candidate.t = kept->t;
            candidate.normal = Vec3(kept->normal[0], kept->normal[1], kept->normal[2]);
            candidate.u = kept->u;
            candidate.v = kept->v;
            return true;
        }
        if (object.transform != cachedTransform) {
            cachedRay = SceneObject::toObjectSpace(*object.transform, ray);
            cachedTransform = object.transform;
        }
        const bool hit = object.intersectObjectRay(cachedRay, candidate);
        unordered = unordered || (hit && std::isnan(candidate.t));
        tested.keep(&object, hit, candidate);
        return hit;
    }

    WalkCounts* counts;
    const WalkNode* nodes;
    const SceneObject* const* leafObjects;
    const BoxColumns& leafBoxes;
    const LeafIndex& leafIndex;
    const Ray& ray;
    Intersection& isect;
    RaySlabs slabs;
    const Transform* cachedTransform = nullptr;
    ObjectRay cachedRay;
    TestedObjects tested;
    bool unordered = false;
};
