#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scene/scene_object.h"

class TrimeshFace;

// Shared vertex data of a triangle mesh. The mesh itself is never hit nor bounded; each
// triangle is a TrimeshFace in the scene's object list.
class Trimesh : public MaterialSceneObject {
public:
    std::vector<Vec3> points;
    std::vector<TrimeshFace*> faces;                   // owned by the scene
    std::vector<Vec3> normals;                         // empty, or one per point
    std::vector<std::unique_ptr<Material>> materials;  // empty, or one per point
    mutable unsigned int displayLists[2] = {0, 0};     // debugging view: with, without materials

    Trimesh(Scene* s, std::unique_ptr<Material> m, const Transform* t);
    ~Trimesh() override;

    void addPoint(const Vec3& p) { points.push_back(p); }
    void addNormal(const Vec3& n) { normals.push_back(n); }
    void addMaterial(std::unique_ptr<Material> m) { materials.push_back(std::move(m)); }
    // Creates a face with a copy of the current mesh material and appends it to the scene.
    // False, and nothing created, when an index is negative or not below the point count.
    bool addFace(int i0, int i1, int i2);
    // Averages the unit face normals around each vertex (not normalised again).
    void generateNormals();
    // The first failed check's message, or nothing when the mesh is consistent.
    std::optional<std::string> checkConsistency() const;

    bool intersectLocal(const Ray&, Intersection&) const override { return false; }
    void drawLocal(int detail, bool useMaterial) const override;
};

// One triangle of a mesh, referring to the mesh's vertices by index.
class TrimeshFace : public MaterialSceneObject {
public:
    const Trimesh* mesh;
    int indices[3];

    TrimeshFace(Scene* s, std::unique_ptr<Material> m, const Trimesh* parent, int i0, int i1,
                int i2)
        : MaterialSceneObject(s, std::move(m)), mesh(parent), indices{i0, i1, i2} {}

    // Hit from both sides; interpolates per-vertex normals and blends per-vertex materials.
    bool intersectLocal(const Ray& ray, Intersection& isect) const override;
    bool hasBoundingBox() const override { return true; }
    BoundingBox computeLocalBounds() const override;
};
