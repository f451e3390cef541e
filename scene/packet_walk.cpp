/*
 * Walks up to PacketWidth rays through the BSP tree together: they share the descent through the
 * inner nodes, while each ray keeps its own stretch from tmin to tmax and drops out at its first
 * accepted hit. traversePacket goes depth first, following one cell down to a leaf and stacking
 * the second child while the first still has rays to serve; at the leaf each ray's own Walk does
 * the tests. Bit masks say which rays a cell concerns, and `active` holds those still without a
 * hit. Rays that cannot share one visiting order are handed to BspTree::traverse one by one.
 */
#include "scene/packet_walk.h"

#include <cmath>
#include <new>

#include "scene/bsp_walk.h"

// A NaN direction component compares false both ways, so the direction masks in traversePacket
// would not notice it; the caller has to ask here first.
bool packetEligible(const Ray& ray) {
    return std::isfinite(ray.origin.x) && std::isfinite(ray.origin.y) &&
           std::isfinite(ray.origin.z) && std::isfinite(ray.direction.x) &&
           std::isfinite(ray.direction.y) && std::isfinite(ray.direction.z);
}

namespace {

// The walks of the packet's rays, made in place: a walk holds references and is neither
// copied nor default-made.
class LaneWalks {
public:
    LaneWalks(const BspTree& tree, PacketRay* rays, int count) : count(count) {
        for (int k = 0; k < count; ++k) {
            new (&storage[k]) Walk(tree, *rays[k].ray, *rays[k].isect);
        }
    }
    // Placement new leaves destruction to this class, and only the first `count` slots ever held a
    // Walk.
    ~LaneWalks() {
        for (int k = 0; k < count; ++k) {
            (*this)[k].~Walk();
        }
    }
    LaneWalks(const LaneWalks&) = delete;
    LaneWalks& operator=(const LaneWalks&) = delete;

    Walk& operator[](int k) { return *std::launder(reinterpret_cast<Walk*>(&storage[k])); }

private:
    struct alignas(Walk) Slot {
        unsigned char bytes[sizeof(Walk)];
    };
    Slot storage[PacketWidth];
    int count;
};

// Cells still to visit, with the rays that need each and their stretches.
struct PendingCell {
    std::uint32_t node;
    std::uint32_t lanes;  // bit k: ray k
    // Entry k means something only while bit k of `lanes` is set; the others hold leftovers.
    double tmin[PacketWidth];
    double tmax[PacketWidth];
};

}  // namespace

void traversePacket(const BspTree& tree, PacketRay* rays, int count) {
    if (count <= 0 || tree.walkNodes.empty()) {
        return;
    }
    // Rays pointing opposite ways on one axis would want the two cells in opposite orders:
    // then each walks alone.
    unsigned up = 0, down = 0;
    for (int k = 0; k < count; ++k) {
        const Vec3& d = rays[k].ray->direction;
        up |= (d.x > 0.0 ? 1u : 0u) | (d.y > 0.0 ? 2u : 0u) | (d.z > 0.0 ? 4u : 0u);
        down |= (d.x < 0.0 ? 1u : 0u) | (d.y < 0.0 ? 2u : 0u) | (d.z < 0.0 ? 4u : 0u);
    }
    // A zero component sets neither mask, so x directions 1, 0 and 2 can share a packet, while 1
    // and -1 set bit 0 in both. The width test must come before the fixed-size arrays below are
    // filled.
    if ((up & down) != 0 || count > PacketWidth) {
        for (int k = 0; k < count; ++k) {
            rays[k].hit = tree.traverse(*rays[k].ray, *rays[k].isect, rays[k].tmin, rays[k].tmax);
        }
        return;
    }
    const WalkNode* nodes = tree.walkNodes.data();
    double origin[3][PacketWidth];
    double direction[3][PacketWidth];
    // On each axis the packet visits the lower cell first when its rays point up that axis.
    bool lowerFirst[3] = {true, true, true};
    for (int k = 0; k < count; ++k) {
        rays[k].hit = false;
        const Vec3& o = rays[k].ray->origin;
        const Vec3& d = rays[k].ray->direction;
        origin[0][k] = o.x, origin[1][k] = o.y, origin[2][k] = o.z;
        direction[0][k] = d.x, direction[1][k] = d.y, direction[2][k] = d.z;
        for (int a = 0; a < 3; ++a) {
            if (direction[a][k] < 0.0) {
                lowerFirst[a] = false;
            }
        }
    }
    LaneWalks walks(tree, rays, count);

    PendingCell stack[64];
    int depth = 0;
    // One bit per ray: a count of 3 gives binary 111.
    std::uint32_t active = (1u << count) - 1;
    PendingCell& root = stack[depth++];
    root.node = 0;
    root.lanes = active;
    for (int k = 0; k < count; ++k) {
        root.tmin[k] = rays[k].tmin;
        root.tmax[k] = rays[k].tmax;
    }
    PendingCell second;
    while (depth > 0 && active != 0) {
        PendingCell cell = stack[--depth];
        // Rays that found their hit after this cell was stacked no longer need it.
        cell.lanes &= active;
        while (cell.lanes != 0) {
            const WalkNode& node = nodes[cell.node];
            // Index 0 is the root, which is nobody's child, so a left child of 0 marks a leaf.
            if (node.left == 0) {
                break;
            }
            const int a = node.axis;
            const double s = node.split;
            const std::uint32_t firstChild = lowerFirst[a] ? node.left : node.right;
            const std::uint32_t secondChild = lowerFirst[a] ? node.right : node.left;
            std::uint32_t firstLanes = 0, secondLanes = 0;
            second.node = secondChild;
            // Each ray's own choice (see Walk::visit): the cells its stretch crosses, nearest
            // first. Visiting both, the near cell is the packet's first.
            for (std::uint32_t lanes = cell.lanes; lanes != 0; lanes &= lanes - 1) {
                const int k = __builtin_ctz(lanes);
                const std::uint32_t bit = 1u << k;
                const double o = origin[a][k];
                const double d = direction[a][k];
                std::uint32_t only;  // the one child this ray needs, or 0 for both
                if (s > o || s < o) {
                    const std::uint32_t nearChild = s > o ? node.left : node.right;
                    const double tS = distanceToPlane(s, o, d);
                    // With the plane at tS = 2, a stretch of 0 to 1 needs only the near child and
                    // one of 3 to 4 only the far child. A stretch of 0 to 4 needs both, split into
                    // 0 to 2 and 2 to 4.
                    if (cell.tmax[k] < tS || tS < 0) {
                        only = nearChild;
                    } else if (cell.tmin[k] > tS) {
                        only = nearChild == node.left ? node.right : node.left;
                    } else {
                        only = 0;
                        firstLanes |= bit;
                        secondLanes |= bit;
                        second.tmin[k] = tS;
                        second.tmax[k] = cell.tmax[k];
                        cell.tmax[k] = tS;
                        continue;
                    }
                } else {
                    // The ray starts on the plane, so its direction alone picks the side; a zero
                    // direction takes the left child.
                    only = d > 0 ? node.right : node.left;
                }
                if (only == firstChild) {
                    firstLanes |= bit;
                } else {
                    secondLanes |= bit;
                    second.tmin[k] = cell.tmin[k];
                    second.tmax[k] = cell.tmax[k];
                }
            }
            if (secondLanes != 0) {
                if (firstLanes == 0) {
                    // No ray needs the first child, so the walk moves into the second at once
                    // without using the stack.
                    cell = second;
                    cell.lanes = secondLanes;
                    continue;
                }
                second.lanes = secondLanes;
                // Stacked beneath whatever the first child adds, so that everything under the
                // first child is finished before this cell comes up.
                stack[depth++] = second;
            }
            cell.node = firstChild;
            cell.lanes = firstLanes;
        }
        if (cell.lanes == 0) {
            continue;
        }
        const WalkNode& leaf = nodes[cell.node];
        for (std::uint32_t lanes = cell.lanes; lanes != 0; lanes &= lanes - 1) {
            const int k = __builtin_ctz(lanes);
            // A ray can leave at its first accepted hit because its cells come nearest first. When
            // the last one leaves, the outer loop ends even with cells still stacked.
            if (walks[k].visitCell(leaf, cell.tmax[k])) {
                rays[k].hit = true;
                active &= ~(1u << k);
            }
        }
    }
}
