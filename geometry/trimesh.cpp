#include "geometry/trimesh.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "scene/scene.h"

Trimesh::Trimesh(Scene* s, std::unique_ptr<Material> m, const Transform* t)
    : MaterialSceneObject(s, std::move(m)) {
    transform = t;
}

// Frees the mesh material and the per-vertex materials; the faces belong to the scene.
Trimesh::~Trimesh() = default;

namespace {

// Materials with the same bits in every channel: no face could tell one from the other.
bool sameBits(const Material& a, const Material& b) {
    // A channel is three doubles and a pointer with no padding, so its bytes are its bits.
    static_assert(sizeof(MaterialValue) == 3 * sizeof(double) + sizeof(const TextureMap*));
    const auto same = [](const MaterialValue& x, const MaterialValue& y) {
        return std::memcmp(&x, &y, sizeof(MaterialValue)) == 0;
    };
    return same(a.emissive, b.emissive) && same(a.ambient, b.ambient) &&
           same(a.specular, b.specular) && same(a.diffuse, b.diffuse) &&
           same(a.reflective, b.reflective) && same(a.transmissive, b.transmissive) &&
           same(a.shininess, b.shininess) && same(a.index, b.index);
}

}  // namespace

bool Trimesh::namesPoints(int i0, int i1, int i2) const {
    const auto inRange = [this](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < points.size();
    };
    return inRange(i0) && inRange(i1) && inRange(i2);
}

bool Trimesh::addFace(int i0, int i1, int i2) {
    if (!namesPoints(i0, i1, i2)) {
        return false;
    }

    // Checked before anything changes: the mesh finds its faces as one run of the scene's list.
    if (faceCount > 0 && firstFace + faceCount != scene->objects.size()) {
        throw std::logic_error("A mesh's faces must follow one another in the scene.");
    }
    if (faceCount == 0) {
        firstFace = scene->objects.size();
    }
    // The face reads the mesh material as it is now: the shared copy of the faces before it
    // while the material is unchanged, else a new copy.
    if (faceMaterials.empty() || !sameBits(*faceMaterials.back(), *material)) {
        faceMaterials.push_back(std::make_unique<const Material>(*material));
    }
    const auto shared = static_cast<std::uint32_t>(faceMaterials.size() - 1);
    std::unique_ptr<SceneObject> owned(new (scene->objectArena)
                                           TrimeshFace(scene, this, shared, i0, i1, i2));
    TrimeshFace* face = static_cast<TrimeshFace*>(owned.get());
    face->transform = transform;
    face->computeBounds();
    scene->add(std::move(owned));
    ++faceCount;
    return true;
}

void Trimesh::reserveFaces(std::size_t count) {
    makeRoom(scene->objects, count + 1);  // the mesh itself follows its faces
    scene->objectArena.reserve(count * sizeof(TrimeshFace));
}

TrimeshFace* Trimesh::faceAt(std::size_t objectIndex) const {
    return static_cast<TrimeshFace*>(scene->objects[objectIndex].get());
}

void* TrimeshFace::operator new(std::size_t size, ObjectArena& arena) {
    return arena.allocate(size, alignof(TrimeshFace));
}

void Trimesh::generateNormals() {
    // One slot per point; entries read from the file keep their values.
    normals.resize(points.size());
    std::vector<int> count(points.size(), 0);

    // Add each face's unit normal to its three corners. A zero-area face has no
    // normal and is skipped, so it contributes neither a NaN nor a count.
    for (const TrimeshFace* face : faces()) {
        const int i0 = face->indices[0], i1 = face->indices[1], i2 = face->indices[2];
        const Vec3 n = cross(points[i1] - points[i0], points[i2] - points[i0]);
        if (n == Vec3(0, 0, 0)) {
            continue;
        }
        const Vec3 unit = normalize(n);
        for (int i : {i0, i1, i2}) {
            normals[i] += unit;
            ++count[i];
        }
    }

    // Average; not normalised again, and unused points keep their entry.
    for (std::size_t i = 0; i < normals.size(); ++i) {
        if (count[i] > 0) {
            normals[i] = normals[i] / count[i];
        }
    }
}

std::optional<std::string> Trimesh::checkConsistency() const {
    if (!materials.empty() && materials.size() != points.size()) {
        return "Bad Trimesh: Wrong number of materials.";
    }
    if (normals.empty()) {
        return std::nullopt;
    }
    if (normals.size() != points.size()) {
        return "Bad Trimesh: Wrong number of normals.";
    }
    return std::nullopt;
}

BoundingBox TrimeshFace::computeLocalBounds() const {
    const Vec3& v0 = mesh->points[indices[0]];
    const Vec3& v1 = mesh->points[indices[1]];
    const Vec3& v2 = mesh->points[indices[2]];
    return {minimum(minimum(v0, v1), v2), maximum(maximum(v0, v1), v2)};
}

bool TrimeshFace::intersectLocal(const Ray& ray, Intersection& isect) const {
    const Vec3& origin = ray.origin;
    const Vec3& direction = ray.direction;
    const Vec3& v0 = mesh->points[indices[0]];
    const Vec3& v1 = mesh->points[indices[1]];
    const Vec3& v2 = mesh->points[indices[2]];

    // Edges from V0 and the origin relative to V0.
    const Vec3 e1 = v1 - v0;
    const Vec3 e2 = v2 - v0;
    const Vec3 w = origin - v0;

    // A degenerate triangle has no plane.
    const Vec3 n = cross(e1, e2);
    if (n == Vec3(0, 0, 0)) {
        return false;
    }

    // A ray (nearly) parallel to the plane misses.
    const Vec3 s = normalize(n);
    const double den = dot(direction, s);
    if (std::abs(den) < HitEpsilon) {
        return false;
    }

    // Distance to the plane.
    // Written so that a NaN distance (from non-finite vertex data) is a miss too.
    const double t = -dot(w, s) / den;
    if (!(t >= HitEpsilon)) {
        return false;
    }

    // Project along the normal's largest component; the first of equals wins.
    double best = 1.1754943508222875e-38;
    int k = -1;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(s[axis]) > best) {
            best = std::abs(s[axis]);
            k = axis;
        }
    }
    // Only non-finite vertex data leaves no axis; such a face is not hit.
    if (k < 0) {
        return false;
    }

    // Barycentric weights of V0, V1, V2; edges and corners are inside.
    const Vec3 p = direction * t + w;
    const double beta = cross(p, e2)[k] / n[k];
    const double gamma = cross(e1, p)[k] / n[k];
    const double alpha = 1 - beta - gamma;
    if (!(alpha >= 0 && beta >= 0 && beta <= 1 && gamma >= 0 && gamma <= 1)) {
        return false;
    }

    isect.t = t;

    // Interpolated vertex normals, or the winding's normal; never turned to the ray.
    const std::vector<Vec3>& normals = mesh->normals;
    if (!normals.empty()) {
        isect.normal = normalize(gamma * normals[indices[2]] +
                                 (beta * normals[indices[1]] + alpha * normals[indices[0]]));
    } else {
        isect.normal = s;
    }

    isect.object = this;

    // Blend the corner materials' constants into the record's own material.
    const auto& materials = mesh->materials;
    if (!materials.empty()) {
        Material blended;
        const MaterialValue zero(Vec3(0, 0, 0));
        blended.emissive = zero;
        blended.ambient = zero;
        blended.specular = zero;
        blended.diffuse = zero;
        blended.reflective = zero;
        blended.transmissive = zero;
        blended.shininess = zero;
        blended.index = zero;
        blended += alpha * *materials[indices[0]];
        blended += beta * *materials[indices[1]];
        blended += gamma * *materials[indices[2]];
        isect.setMaterial(blended);
    }

    return true;
}
