#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/primitive_painter.h"
#include "geometry/trimesh_face_range.h"
#include "scene/scene_object.h"

class ObjectArena;

// Makes room for `more` elements at the end of `list`: just that much when the list first
// grows, then at least half as much again, so that many small additions stay linear.
template <class List>
void makeRoom(List& list, std::size_t more) {
    const std::size_t needed = list.size() + more;
    if (needed > list.capacity()) {
        list.reserve(std::max(needed, list.capacity() + list.capacity() / 2));
    }
}

// Shared vertex data of a triangle mesh. The mesh itself is never hit nor bounded; each
// triangle is a TrimeshFace in the scene's object list.
class Trimesh : public MaterialSceneObject {
public:
    std::vector<Vec3> points;
    std::vector<Vec3> normals;                         // empty, or one per point
    std::vector<std::unique_ptr<Material>> materials;  // empty, or one per point
    mutable unsigned int displayLists[2] = {0, 0};     // debugging view: with, without materials

    Trimesh(Scene* s, std::unique_ptr<Material> m, const Transform* t);
    ~Trimesh() override;

    void addPoint(const Vec3& p) { points.push_back(p); }
    void addNormal(const Vec3& n) { normals.push_back(n); }
    void addMaterial(std::unique_ptr<Material> m) { materials.push_back(std::move(m)); }
    // Makes room for `count` more faces here and in the scene (and for the mesh after them in
    // the scene's object list), so that adding them moves no list and wastes no space.
    void reserveFaces(std::size_t count);
    // Creates a face with a copy of the current mesh material and appends it to the scene.
    // False, and nothing created, when an index is negative or not below the point count.
    // The faces follow one another in the scene's object list, so nothing else may be added
    // to the scene between two faces of a mesh.
    bool addFace(int i0, int i1, int i2);
    // Whether addFace would take these indices: each names one of the mesh's points.
    bool namesPoints(int i0, int i1, int i2) const;
    // The faces in the order they were added, as a random-access range of TrimeshFace*. The
    // mesh keeps where they lie in the scene's object list rather than a pointer per face.
    TrimeshFaceRange faces() const;
    // Averages the unit face normals around each vertex (not normalised again).
    void generateNormals();
    // The first failed check's message, or nothing when the mesh is consistent.
    std::optional<std::string> checkConsistency() const;

    bool intersectLocal(const Ray&, Intersection&) const override { return false; }
    bool neverHit() const override { return true; }
    void drawLocal(int detail, bool useMaterial) const override {
        paintLocal(*this, detail, useMaterial);
    }

private:
    friend class TrimeshFace;
    friend class TrimeshFaceRange;

    TrimeshFace* faceAt(std::size_t objectIndex) const;

    std::size_t firstFace = 0;  // index of the first face in the scene's object list
    std::size_t faceCount = 0;

    // The copies of the mesh material that faces were made with. Faces made while the mesh
    // material stays the same share one copy, which nothing changes afterwards; a face that
    // gets a material of its own stops using it. So every face reads the material as it was
    // when the face was made, without a copy per face.
    std::vector<std::unique_ptr<const Material>> faceMaterials;
};

// One triangle of a mesh, referring to the mesh's vertices by index. Faces live in the
// scene's object arena: only Trimesh::addFace makes them, and deleting one (through the
// scene's object list) leaves the memory to the arena.
class TrimeshFace : public MaterialSceneObject {
public:
    const Trimesh* mesh;
    int indices[3];

    // Reads the mesh's shared material copy number `copy` until setMaterial.
    TrimeshFace(Scene* s, const Trimesh* parent, std::uint32_t copy, int i0, int i1, int i2)
        : MaterialSceneObject(s, nullptr),
          mesh(parent),
          indices{i0, i1, i2},
          sharedMaterial(copy) {}

    static void* operator new(std::size_t size, ObjectArena& arena);
    static void operator delete(void*) noexcept {}
    static void operator delete(void*, ObjectArena&) noexcept {}

    // The material the face was made with, or the one given by setMaterial.
    const Material* getMaterial() const override {
        return sharedMaterial == OwnMaterial ? material.get()
                                             : mesh->faceMaterials[sharedMaterial].get();
    }
    void setMaterial(std::unique_ptr<Material> m) override {
        material = std::move(m);
        sharedMaterial = OwnMaterial;
    }

    // Hit from both sides; interpolates per-vertex normals and blends per-vertex materials.
    bool intersectLocal(const Ray& ray, Intersection& isect) const override;
    bool hasBoundingBox() const override { return true; }
    bool hitsStayInBounds() const override { return true; }
    BoundingBox computeLocalBounds() const override;

private:
    static constexpr std::uint32_t OwnMaterial = UINT32_MAX;  // `material` holds it
    std::uint32_t sharedMaterial;
};

inline TrimeshFaceRange Trimesh::faces() const { return {this, firstFace, faceCount}; }

inline TrimeshFace* TrimeshFaceRange::Iterator::operator*() const { return mesh_->faceAt(index_); }
