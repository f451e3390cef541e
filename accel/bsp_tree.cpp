#include "accel/bsp_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "accel/bsp_walk.h"
#include "accel/ray_slabs.h"
#include "scene/scene_object.h"
#include "scene/transform.h"

namespace {

FloatBox preTestBox(const SceneObject& object) {
    if (!object.hitsStayInBounds()) {
        return FloatBox::everything();
    }
    // The margin dwarfs the rounding of hit points (HitEpsilon, plus a part per billion of the
    // coordinates for scenes far from the origin), so no hit falls outside.
    BoundingBox box = object.bounds;
    for (int k = 0; k < 3; ++k) {
        const double margin =
            HitEpsilon + 1e-9 * std::max(std::abs(box.min[k]), std::abs(box.max[k]));
        box.min[k] -= margin;
        box.max[k] += margin;
        if (std::isnan(box.min[k]) || std::isnan(box.max[k])) {
            return FloatBox::everything();  // nothing can be told from it
        }
    }
    return FloatBox::around(box);
}

}  // namespace

void BspTree::build(const std::vector<SceneObject*>& input, std::uint16_t depthLimit,
                    std::uint32_t leafObjectLimit, const BoundingBox& cellBounds) {
    if (depthLimit > DepthLimitMax) {
        throw std::invalid_argument("BSP depth limit above " + std::to_string(DepthLimitMax));
    }
    nodes.clear();
    leafObjects.clear();
    leafBoxes.clear();
    leafIndex.clear();
    walkNodes.clear();
    objects = &input;
    maxDepth = depthLimit;
    leafSize = leafObjectLimit;
    bounds = cellBounds;
    // Only objects with a box can enter a cell.
    candidates.clear();
    for (const SceneObject* object : input) {
        if (object->hasBoundingBox()) {
            candidates.push_back(object);
        }
    }
    // Sized up front: the lists of the nodes on the current path must stay where they are.
    scratch.assign(static_cast<std::size_t>(maxDepth) + 1, {});
    buildNode(bounds, 0, 0);
    scratch = {};
    nodes.shrink_to_fit();

    // The leaves' lists, allocated once at their final size: the largest arrays of a big scene.
    leafObjects.reserve(leafCandidates.size());
    leafBoxes.reserve(leafCandidates.size());
    for (const std::uint32_t i : leafCandidates) {
        leafObjects.push_back(candidates[i]);
        leafBoxes.push_back(preTestBox(*candidates[i]));
    }
    leafCandidates = {};
    candidates = {};
    std::uint32_t indexNodes = 0, indexEntries = 0, indexedLeaves = 0;
    for (const BspNode& node : nodes) {
        if (node.isLeaf() && node.objectCount > LeafIndex::MinEntries) {
            indexNodes += LeafIndex::nodesFor(node.objectCount);
            indexEntries += node.objectCount;
            ++indexedLeaves;
        }
    }
    leafIndex.reserve(indexNodes, indexEntries, indexedLeaves);
    for (BspNode& node : nodes) {
        if (node.isLeaf() && node.objectCount > LeafIndex::MinEntries) {
            node.indexed = leafIndex.add(leafBoxes, node.firstObject, node.objectCount);
        }
    }
    leafIndex.shrink_to_fit();
    walkNodes.reserve(nodes.size());
    for (const BspNode& node : nodes) {
        walkNodes.push_back({node.split, node.left, node.right, node.firstObject, node.objectCount,
                             node.indexed, node.axis});
    }
}

std::uint32_t BspTree::buildNode(const BoundingBox& cell, std::uint16_t axis, std::uint32_t depth) {
    // The node's objects: those of the parent (every candidate at the root) whose boxes touch
    // the cell, in the parent's order.
    std::vector<std::uint32_t>& mine = scratch[depth];
    mine.clear();
    if (depth == 0) {
        for (std::uint32_t i = 0; i < candidates.size(); ++i) {
            if (overlaps(candidates[i]->bounds, cell)) {
                mine.push_back(i);
            }
        }
    } else {
        for (const std::uint32_t i : scratch[depth - 1]) {
            if (overlaps(candidates[i]->bounds, cell)) {
                mine.push_back(i);
            }
        }
    }

    const auto index = static_cast<std::uint32_t>(nodes.size());
    BspNode node;
    node.bounds = cell;
    node.axis = axis;
    nodes.push_back(node);

    // A leaf at the depth limit or when few enough objects remain.
    const int a = axis;
    const double extent = cell.max[a] - cell.min[a];
    if (depth >= maxDepth || mine.size() <= leafSize) {
        nodes[index].firstObject = static_cast<std::uint32_t>(leafCandidates.size());
        nodes[index].objectCount = static_cast<std::uint32_t>(mine.size());
        leafCandidates.insert(leafCandidates.end(), mine.begin(), mine.end());
        return index;
    }

    // The lower half, built completely, then the upper half.
    const double split = cell.min[a] + 0.5 * extent;
    const auto next = static_cast<std::uint16_t>((axis + 1) % 3);
    BoundingBox leftCell = cell;
    leftCell.max[a] = split;
    const std::uint32_t left = buildNode(leftCell, next, depth + 1);
    BoundingBox rightCell = cell;
    rightCell.min[a] = split;
    rightCell.max[a] = cell.min[a] + extent;
    const std::uint32_t right = buildNode(rightCell, next, depth + 1);

    nodes[index].split = split;
    nodes[index].left = left;
    nodes[index].right = right;
    return index;
}

bool BspTree::traverse(const Ray& ray, Intersection& isect, double tmin, double tmax,
                       std::uint32_t nodeIndex, WalkCounts* counts) const {
    if (nodeIndex >= nodes.size()) {
        return false;
    }
    Walk walk(*this, ray, isect, counts);
    return walk.run(nodeIndex, tmin, tmax);
}

double BspTree::planeDistance(const BspNode& node, const Ray& ray) {
    return distanceToPlane(node.split, ray.origin[node.axis], ray.direction[node.axis]);
}
