#pragma once

#include <cstdint>
#include <vector>

#include "accel/box_columns.h"
#include "accel/float_box.h"

// Bounding-volume hierarchies over the entries of large tree leaves. A leaf of a dense region
// (a fine mesh, a crowd of spheres) may hold hundreds of entries; walking its hierarchy near
// side first and skipping boxes that start beyond the best hit so far finds the same nearest hit
// as testing every entry, at a fraction of the tests.
//
// Entries are named by their position in the tree's leaf lists, which orders them as the leaf
// does, so ties at equal distance still go to the earlier entry.
class LeafIndex {
public:
    // A leaf holding more entries than this gets a hierarchy.
    static constexpr std::uint32_t MinEntries = 12;
    // A hierarchy node with at most this many entries is not split.
    static constexpr std::uint32_t NodeEntries = 4;

    struct Node {
        FloatBox box;             // every entry below
        std::uint32_t index = 0;  // inner: the second child (the first follows the node);
                                  // leaf: first of its slots
        std::uint16_t count = 0;  // leaf: number of slots; 0 for inner nodes
        std::uint16_t axis = 0;   // inner: the axis the entries were parted along
        bool isLeaf() const { return count != 0; }
    };

    // One indexed tree leaf: entries tested before the hierarchy (those whose hits may lie
    // outside their box, or whose box is not finite), in leaf order, and the hierarchy's root.
    struct Leaf {
        std::uint32_t firstLoose = 0;  // slots[firstLoose, firstLoose + looseCount)
        std::uint32_t looseCount = 0;
        std::uint32_t root = NoRoot;  // NoRoot when every entry is loose
    };
    static constexpr std::uint32_t NoRoot = 0xFFFFFFFFu;

    std::vector<Node> nodes;
    std::vector<std::uint32_t> slots;  // entry positions, each hierarchy leaf's run ascending
    std::vector<Leaf> leaves;

    // Indexes the entries [first, first + count) whose boxes `boxes` holds; returns the new
    // Leaf's number.
    std::uint32_t add(const BoxColumns& boxes, std::uint32_t first, std::uint32_t count);

    // Number of nodes a hierarchy over `count` entries takes.
    static std::uint32_t nodesFor(std::uint32_t count) {
        return count <= NodeEntries ? 1 : 1 + nodesFor(count / 2) + nodesFor(count - count / 2);
    }
    // Room for hierarchies over leaves of these many entries in all (so that nothing grows
    // while they are built).
    void reserve(std::uint32_t nodeCount, std::uint32_t entryCount, std::uint32_t leafCount);

    void clear();
    void shrink_to_fit();

private:
    struct Item {
        std::uint32_t position;
        double centre[3];
    };
    std::uint32_t build(const BoxColumns& boxes, Item* begin, Item* end);
    std::vector<Item> items;  // reused while building
};
