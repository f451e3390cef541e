/*
 * Turns the entries of large tree leaves into small box hierarchies kept flat in shared arrays.
 * For each tree leaf, add sets aside the entries whose box is not finite, and build halves the
 * rest recursively, appending a node before its children and the slots as each hierarchy leaf is
 * reached. Since all tree leaves share the arrays, stored indices count from the start of the
 * array, not from the tree leaf.
 */
#include "accel/leaf_index.h"

#include <algorithm>
#include <cmath>

namespace {

bool isFinite(const FloatBox& box) {
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(box.lo[k]) || !std::isfinite(box.hi[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::uint32_t LeafIndex::add(const BoxColumns& boxes, std::uint32_t first, std::uint32_t count) {
    Leaf leaf;
    // Loose entries first, in leaf order; the rest go into the hierarchy.
    leaf.firstLoose = static_cast<std::uint32_t>(slots.size());
    items.clear();
    for (std::uint32_t position = first; position < first + count; ++position) {
        const FloatBox box = boxes[position];
        if (!isFinite(box)) {
            slots.push_back(position);
            continue;
        }
        Item item{position, {}};
        for (int k = 0; k < 3; ++k) {
            // Both bounds are finite floats, so their sum cannot overflow in double and build
            // compares finite centres.
            item.centre[k] = 0.5 * (double{box.lo[k]} + double{box.hi[k]});
        }
        items.push_back(item);
    }
    leaf.looseCount = static_cast<std::uint32_t>(slots.size()) - leaf.firstLoose;
    if (!items.empty()) {
        leaf.root = build(boxes, items.data(), items.data() + items.size());
    }
    leaves.push_back(leaf);
    return static_cast<std::uint32_t>(leaves.size() - 1);
}

// Needs at least one item, since the box starts from the first. Thirteen entries part into 6 and
// 7, then into 3, 3, 3 and 4, which gives the 7 nodes nodesFor counts.
std::uint32_t LeafIndex::build(const BoxColumns& boxes, Item* begin, Item* end) {
    const auto index = static_cast<std::uint32_t>(nodes.size());
    nodes.emplace_back();
    FloatBox box = boxes[begin->position];
    double low[3], high[3];
    for (int k = 0; k < 3; ++k) {
        low[k] = high[k] = begin->centre[k];
    }
    for (const Item* item = begin + 1; item != end; ++item) {
        box.grow(boxes[item->position]);
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], item->centre[k]);
            high[k] = std::max(high[k], item->centre[k]);
        }
    }
    // The node is looked up by index each time: the recursive calls append to nodes, which may
    // move its storage and would leave a reference dangling.
    nodes[index].box = box;

    const auto count = static_cast<std::uint32_t>(end - begin);
    if (count <= NodeEntries) {
        // A leaf: its slots in leaf order.
        std::sort(begin, end, [](const Item& a, const Item& b) { return a.position < b.position; });
        nodes[index].index = static_cast<std::uint32_t>(slots.size());
        nodes[index].count = static_cast<std::uint16_t>(count);
        for (const Item* item = begin; item != end; ++item) {
            slots.push_back(item->position);
        }
        return index;
    }

    // Part the entries at the median centre along the widest spread of centres; position
    // breaks ties so the result never depends on the sort's internals.
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        if (high[k] - low[k] > high[axis] - low[axis]) {
            axis = k;
        }
    }
    Item* middle = begin + count / 2;
    std::nth_element(begin, middle, end, [axis](const Item& a, const Item& b) {
        return a.centre[axis] < b.centre[axis] ||
               (a.centre[axis] == b.centre[axis] && a.position < b.position);
    });
    nodes[index].axis = static_cast<std::uint16_t>(axis);
    build(boxes, begin, middle);
    // The first half's whole subtree is appended before this call, so only the return value tells
    // where the second child landed. The count stays 0, which marks the node as inner.
    const std::uint32_t second = build(boxes, middle, end);
    nodes[index].index = second;
    return index;
}

void LeafIndex::reserve(std::uint32_t nodeCount, std::uint32_t entryCount,
                        std::uint32_t leafCount) {
    nodes.reserve(nodeCount);
    slots.reserve(entryCount);
    leaves.reserve(leafCount);
}

void LeafIndex::clear() {
    nodes.clear();
    slots.clear();
    leaves.clear();
}

void LeafIndex::shrink_to_fit() {
    nodes.shrink_to_fit();
    slots.shrink_to_fit();
    leaves.shrink_to_fit();
    items = {};
}
