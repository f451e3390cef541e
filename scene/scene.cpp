#include "scene/scene.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>

#include "scene/transform.h"

namespace {

// Tree shape of every scene: at most 8192 leaves; cells of up to 5 objects are not split.
constexpr std::uint16_t BspMaxDepth = 13;
constexpr std::uint32_t BspLeafSize = 5;

// Tests each object in order, keeping the strictly nearest hit in isect. Consecutive objects
// under one transform (a mesh's faces) share the ray carried into its space.
bool nearestInList(const std::vector<SceneObject*>& list, const Ray& ray, Intersection& isect,
                   bool found) {
    const Transform* cachedTransform = nullptr;
    ObjectRay local;
    for (const SceneObject* object : list) {
        if (object->transform != cachedTransform) {
            local = SceneObject::toObjectSpace(*object->transform, ray);
            cachedTransform = object->transform;
        }
        Intersection candidate;
        if (object->intersectObjectRay(local, candidate) && isNearer(found, candidate.t, isect.t)) {
            isect = candidate;
            found = true;
        }
    }
    return found;
}

}  // namespace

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

Scene::Scene() = default;

Scene::~Scene() {
    // Objects first (each frees its material), then lights, texture maps and the BSP tree; the
    // transform tree goes last with the members.
    for (auto& object : objects) {
        object.reset();
    }
    for (auto& light : lights) {
        light.reset();
    }
    textureCache.clear();
    bspTree.reset();
}

TextureMap* Scene::getTexture(const std::string& fileName) {
    auto found = textureCache.find(fileName);
    if (found != textureCache.end()) {
        return found->second.get();
    }
    auto map = std::make_unique<TextureMap>(fileName);  // throws before anything is cached
    TextureMap* result = map.get();
    textureCache.emplace(fileName, std::move(map));
    return result;
}

void Scene::initialize() {
    bspTree = std::make_unique<BspTree>();
    boundedObjects.reserve(objects.size());
    bool first = true;
    for (const auto& object : objects) {
        if (object->hasBoundingBox()) {
            boundedObjects.push_back(object.get());
            sceneBounds = first ? object->bounds : merge(sceneBounds, object->bounds);
            first = false;
        } else {
            unboundedObjects.push_back(object.get());
        }
    }
    bspTree->build(boundedObjects, BspMaxDepth, BspLeafSize, sceneBounds);
}

bool Scene::intersect(const Ray& ray, Intersection& isect) const {
    bool found = nearestInList(unboundedObjects, ray, isect, false);
    if (!settings || settings->useBsp.load(std::memory_order_relaxed)) {
        if (bspTree) {
            const ClipResult clip = bspTree->clipRay(ray);
            if (clip.hit) {
                Intersection candidate;
                if (bspTree->traverse(ray, candidate, clip.tMin, clip.tMax) &&
                    isNearer(found, candidate.t, isect.t)) {
                    isect = candidate;
                    found = true;
                }
            }
        }
    } else {
        found = nearestInList(boundedObjects, ray, isect, found);
    }
    if (!found) {
        isect.t = NoHitDistance;
    }
    if (!settings || !settings->rendering.load(std::memory_order_relaxed)) {
        rayLog.emplace_back(ray, isect);
    }
    return found;
}
