#include "scene/object_arena.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>

// One block of the arena. Fresh memory costs a page fault at the first touch of each page,
// which adds up for a large mesh's faces; so blocks of 4 MiB and more come straight from the
// system with a request for huge pages, which fault once per 2 MiB instead of once per 4 KiB.
class ObjectArena::Block {
public:
    explicit Block(std::size_t bytes);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    std::byte* data = nullptr;

private:
    std::unique_ptr<std::byte[]> heap;  // a small block
    void* mapping = nullptr;            // or a large one
    std::size_t mappingBytes = 0;
};

ObjectArena::Block::Block(std::size_t bytes) {
#ifdef __linux__
    constexpr std::size_t hugePage = std::size_t{1} << 21;
    if (bytes >= 2 * hugePage) {
        // Mapped with room to start on a huge-page boundary; the parts outside the block are
        // given back, so that nothing beyond it can become resident.
        const std::size_t length = bytes + hugePage;
        void* area =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area != MAP_FAILED) {
            const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
            const auto start = reinterpret_cast<std::uintptr_t>(area);
            const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
            const std::uintptr_t end = first + (bytes + page - 1) / page * page;
            if (first > start) {
                munmap(area, first - start);
            }
            if (start + length > end) {
                munmap(reinterpret_cast<void*>(end), start + length - end);
            }
            mapping = reinterpret_cast<void*>(first);
            mappingBytes = end - first;
            madvise(mapping, mappingBytes, MADV_HUGEPAGE);  // a hint; small pages otherwise
            data = static_cast<std::byte*>(mapping);
            return;
        }
    }
#endif
    // Left uninitialised: the pages are only touched as objects are placed in them.
    heap = std::make_unique_for_overwrite<std::byte[]>(bytes);
    data = heap.get();
}

ObjectArena::Block::~Block() {
#ifdef __linux__
    if (mapping) {
        munmap(mapping, mappingBytes);
    }
#endif
}

void ObjectArena::DeleteBlock::operator()(Block* block) const { delete block; }

void* ObjectArena::allocate(std::size_t size, std::size_t alignment) {
    std::size_t padding =
        (alignment - reinterpret_cast<std::uintptr_t>(cursor) % alignment) % alignment;
    if (!cursor || freeBytes < padding + size) {
        addBlock(size);
        padding = 0;  // a new block is aligned for any object
    }
    std::byte* result = cursor + padding;
    cursor = result + size;
    freeBytes -= padding + size;
    return result;
}

void ObjectArena::reserve(std::size_t bytes) {
    if (freeBytes < bytes) {
        addBlock(bytes);
    }
}

void ObjectArena::addBlock(std::size_t atLeast) {
    // Blocks grow with the arena, from 16 KiB up to 1 MiB, so that neither many small meshes
    // nor one large one waste much; a larger request gets a block of just its size.
    constexpr std::size_t smallest = std::size_t{1} << 14;
    constexpr std::size_t largest = std::size_t{1} << 20;
    const std::size_t bytes = std::max(atLeast, std::clamp(totalBytes, smallest, largest));
    blocks.reserve(blocks.size() + 1);  // so that the new block cannot be lost
    blocks.emplace_back(new Block(bytes));
    cursor = blocks.back()->data;
    freeBytes = bytes;
    totalBytes += bytes;
}
