#pragma once

#include <memory>

#include "math/vec3.h"

class Material;
class SceneObject;

// Where and what a ray hit. Owns an optional per-hit material (blended per-vertex mesh
// materials); every other hit uses the object's material through getMaterial().
class Intersection {
public:
    const SceneObject* object = nullptr;
    double t = 0.0;
    Vec3 normal;
    double u = 0.0, v = 0.0;

    Intersection() = default;
    Intersection(const Intersection& other)
        : object(other.object), t(other.t), normal(other.normal), u(other.u), v(other.v) {
        if (other.material) {
            material = copyOf(*other.material);
        }
    }
    Intersection& operator=(const Intersection& other) {
        object = other.object;
        t = other.t;
        normal = other.normal;
        u = other.u;
        v = other.v;
        if (material || other.material) {
            assignMaterial(other);
        }
        return *this;
    }
    ~Intersection() = default;

    // The owned material when present, else the hit object's own material (not a copy).
    const Material* getMaterial() const;
    // Copies m into the owned material (allocating it when absent); m is never adopted.
    void setMaterial(const Material& m);
    bool hasOwnMaterial() const { return material != nullptr; }

private:
    // Hits are copied in the innermost loops: everything but the rare owned material inline.
    struct MaterialDeleter {
        void operator()(Material* m) const;
    };
    using OwnedMaterial = std::unique_ptr<Material, MaterialDeleter>;
    static OwnedMaterial copyOf(const Material& m);
    void assignMaterial(const Intersection& other);

    OwnedMaterial material;
};
