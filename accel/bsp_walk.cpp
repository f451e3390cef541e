#include "accel/bsp_walk.h"

#include <algorithm>
#include <limits>

#include "scene/transform.h"

// The plain rule, kept for leaves where a NaN distance turned up: every entry in order, the
// strictly nearer hit replacing the current one.
bool Walk::visitLeafInOrder(const WalkNode& leaf, double tmax) {
    bool found = false;
    for (std::uint32_t p = leaf.firstObject; p < leaf.firstObject + leaf.objectCount; ++p) {
        Intersection candidate;
        if (test(*leafObjects[p], candidate) && isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    }
    return found && isect.t <= tmax + HitEpsilon;
}

bool Walk::visitLeaf(const WalkNode& leaf, double tmax) {
    // The strictly nearest hit among the leaf's objects; the earlier object keeps a tie. Every
    // hit lies inside its object's box (with a margin far above the rounding of the box test),
    // so an object the ray misses, or enters beyond the best hit so far or beyond the
    // acceptance limit, cannot change the answer and is not tested.
    const double acceptance = tmax + HitEpsilon;
    bool found = false;
    unordered = false;
    double entries[LeafIndex::MinEntries];  // leaves with more entries are indexed
    leafBoxes.entryDistances(slabs, leaf.firstObject, leaf.objectCount, entries);
    for (std::uint32_t j = 0; j < leaf.objectCount; ++j) {
        const double limit = found && isect.t < acceptance ? isect.t : acceptance;
        if (entries[j] > limit) {
            continue;
        }
        Intersection candidate;
        if (test(*leafObjects[leaf.firstObject + j], candidate) &&
            isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    }
    if (unordered) {
        return visitLeafInOrder(leaf, tmax);
    }
    // Accept only hits inside this cell's stretch (a hit beyond it may lose to an object of a
    // later cell); nothing bounds it from below.
    return found && isect.t <= acceptance;
}

template <bool Regular>
bool Walk::visitIndexedLeaf(const WalkNode& leaf, double tmax) {
    // The same answer as visitLeaf, found through the leaf's hierarchy, near side first.
    // Entries are numbered in leaf order, so a tie goes to the lower number.
    const LeafIndex::Leaf& index = leafIndex.leaves[leaf.indexed];
    const double acceptance = tmax + HitEpsilon;
    bool found = false;
    std::uint32_t best = 0;
    unordered = false;
    auto limit = [&] { return found && isect.t < acceptance ? isect.t : acceptance; };
    auto consider = [&](std::uint32_t position) {
        Intersection candidate;
        if (test(*leafObjects[position], candidate) &&
            (!found || candidate.t < isect.t || (candidate.t == isect.t && position < best))) {
            isect = candidate;
            found = true;
            best = position;
        }
    };

    // Loose entries: no box to go by.
    const std::uint32_t* slot = leafIndex.slots.data();
    for (std::uint32_t k = 0; k < index.looseCount; ++k) {
        consider(slot[index.firstLoose + k]);
    }

    if (index.root != LeafIndex::NoRoot) {
        std::uint32_t stack[64];
        int depth = 0;
        stack[depth++] = index.root;
        while (depth > 0) {
            const std::uint32_t at = stack[--depth];
            const LeafIndex::Node& node = leafIndex.nodes[at];
            if (enters<Regular>(slabs, node.box) > limit()) {
                continue;
            }
            if (node.isLeaf()) {
                for (std::uint32_t k = node.index; k < node.index + node.count; ++k) {
                    if (enters<Regular>(slabs, leafBoxes[slot[k]]) <= limit()) {
                        consider(slot[k]);
                    }
                }
                continue;
            }
            // The first child follows its parent; push the far one first.
            const bool firstIsNear = slabs.direction[node.axis] >= 0;
            stack[depth++] = firstIsNear ? node.index : at + 1;
            stack[depth++] = firstIsNear ? at + 1 : node.index;
        }
    }
    if (unordered) {
        return visitLeafInOrder(leaf, tmax);
    }
    return found && isect.t <= acceptance;
}

template <bool Regular>
bool Walk::visit(std::uint32_t root, double tmin, double tmax) {
    // Cells still to visit, with their stretch of the ray; the nearest is on top.
    struct Pending {
        std::uint32_t node;
        double tmin, tmax;
    };
    Pending stack[BspTree::WalkStackSize];
    int depth = 0;
    stack[depth++] = {root, tmin, tmax};
    while (depth > 0) {
        Pending cell = stack[--depth];
        for (;;) {
            const WalkNode& node = nodes[cell.node];
            if (node.left == 0) {
                break;
            }
            if (counts) {
                ++counts->innerSteps;
                ++counts->stepsTaken;
            }
            const double s = node.split;
            const double o = slabs.origin[node.axis];
            const double d = slabs.direction[node.axis];

            // The near child is the one on the origin's side; an origin on the plane goes
            // where the ray points (left when parallel).
            std::uint32_t nearChild, farChild;
            if (s > o) {
                nearChild = node.left;
                farChild = node.right;
            } else if (s < o) {
                nearChild = node.right;
                farChild = node.left;
            } else {
                cell.node = d > 0 ? node.right : node.left;
                continue;
            }

            // Visit the cells the stretch crosses, nearest first: the far one waits.
            const double tS = distanceToPlane(s, o, d);
            if (cell.tmax < tS || tS < 0) {
                cell.node = nearChild;
            } else if (cell.tmin > tS) {
                cell.node = farChild;
            } else {
                stack[depth++] = {farChild, tS, cell.tmax};
                cell = {nearChild, cell.tmin, tS};
            }
        }
        if (visitCellAs<Regular>(nodes[cell.node], cell.tmax)) {
            return true;
        }
    }
    return false;
}

template bool Walk::visitIndexedLeaf<true>(const WalkNode&, double);
template bool Walk::visitIndexedLeaf<false>(const WalkNode&, double);
template bool Walk::visit<true>(std::uint32_t, double, double);
template bool Walk::visit<false>(std::uint32_t, double, double);
