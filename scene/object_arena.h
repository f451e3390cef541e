#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Storage for objects made in bulk (mesh faces): a few large blocks instead of one heap block
// per object. An object placed here is still owned through the scene's object list; its class
// gives the memory back to no one when deleted, and the blocks go with the scene, after the
// objects.
class ObjectArena {
public:
    ObjectArena() = default;
    ObjectArena(const ObjectArena&) = delete;
    ObjectArena& operator=(const ObjectArena&) = delete;

    // Memory for one object; `alignment` is at most that of std::max_align_t.
    void* allocate(std::size_t size, std::size_t alignment);
    // Makes room for the next `bytes` of objects in the current block, so that a large known
    // number of objects gets one block of just their size.
    void reserve(std::size_t bytes);

private:
    class Block;
    struct DeleteBlock {
        void operator()(Block* block) const;
    };

    void addBlock(std::size_t atLeast);

    std::vector<std::unique_ptr<Block, DeleteBlock>> blocks;
    std::byte* cursor = nullptr;  // the unused tail of the newest block: its start and size
    std::size_t freeBytes = 0;
    std::size_t totalBytes = 0;  // of all blocks, which sets the next block's size
};
