/*
 * Builds the benchmark scenes in code: a grid of spheres, a bumpy torus mesh, and a floor with
 * glass and mirror objects. Separate objects go through Placer, while the mesh is filled point by
 * point and face by face from bumpyTorus. The same generator also feeds meshSceneText, which
 * writes the mesh scene out as text for the parser. The two mesh versions agree only while their
 * shared constants, lights and camera settings are kept in step.
 */
#include "bench/bench_scenes.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"

namespace {

// Places objects the way the parser does: transform node, bounds, then hand over.
class Placer {
public:
    explicit Placer(Scene& s) : scene(s) {}

    // The transform is set before computeBounds so that the bounds can take the placement into
    // account, and both come before the scene receives the object. Each object gets its own copy
    // of the material. The returned pointer does not own: the object has been handed to the scene
    // by then.
    template <class T, class... Args>
    T* add(const Mat4& local, const Material& material, Args&&... args) {
        Transform* node = scene.rootTransform.createChild(local);
        auto object = std::make_unique<T>(&scene, std::make_unique<Material>(material),
                                          std::forward<Args>(args)...);
        T* raw = object.get();
        object->transform = node;
        object->computeBounds();
        scene.add(std::move(object));
        return raw;
    }

private:
    Scene& scene;
};

Material plastic(const Vec3& colour) {
    Material m;
    m.diffuse.value = colour;
    m.ambient.value = colour * 0.2;
    m.specular.value = Vec3(0.4, 0.4, 0.4);
    m.shininess.value = Vec3(0.5, 0.5, 0.5);
    return m;
}

// Starts from an almost black plastic, so reflection outweighs the surface's own colour, while
// plastic's specular and shininess values remain.
Material mirror() {
    Material m = plastic(Vec3(0.05, 0.05, 0.05));
    m.reflective.value = Vec3(0.9, 0.9, 0.9);
    return m;
}

Material glass() {
    Material m = plastic(Vec3(0.02, 0.02, 0.02));
    m.reflective.value = Vec3(0.1, 0.1, 0.1);
    m.transmissive.value = Vec3(0.85, 0.9, 0.85);
    m.index.value = Vec3(1.5, 1.5, 1.5);
    return m;
}

// meshSceneText spells out these same lights as text, so a change here must be repeated there.
void addLights(Scene& scene) {
    scene.add(std::make_unique<PointLight>(&scene, Vec3(0.8, 0.8, 0.8), Vec3(3, 4, 5), 0.5f, 0.05f,
                                           0.01f));
    scene.add(
        std::make_unique<DirectionalLight>(&scene, Vec3(-0.3, -1, -0.5), Vec3(0.4, 0.4, 0.5)));
    scene.ambient = Vec3(0.2, 0.2, 0.2);
}

void aimCamera(Scene& scene, const Vec3& eye, const Vec3& target, double fov) {
    scene.camera.setEye(eye);
    scene.camera.aimAt(target, eye);
    scene.camera.setFieldOfView(fov);
    scene.camera.setAspectRatio(1.0);
}

}  // namespace

BenchScene makeSphereGrid(int count) {
    BenchScene result{"spheres " + std::to_string(count), std::make_unique<Scene>(), 2};
    Scene& scene = *result.scene;
    Placer place(scene);
    // k x k layers, as many as needed, the front (z = +1) layer first.
    const int k = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(count)) - 1e-9));
    const double spacing = 2.0 / k;
    const double radius = 0.4 * spacing;
    for (int n = 0; n < count; ++n) {
        // n counts along x first, then y, then backwards in z. With k = 3, n = 14 gives i = 2, j =
        // 1 and layer = 1, so the centre is about (0.667, 0, 0). The last layer may be partly
        // filled.
        const int i = n % k, j = (n / k) % k, layer = n / (k * k);
        const Vec3 centre(-1 + spacing * (i + 0.5), -1 + spacing * (j + 0.5),
                          1 - spacing * (layer + 0.5));
        const Vec3 colour(0.3 + 0.6 * i / k, 0.3 + 0.6 * j / k, 0.9 - 0.6 * layer / k);
        place.add<Sphere>(
            translation(centre.x, centre.y, centre.z) * scaling(radius, radius, radius),
            plastic(colour));
    }
    addLights(scene);
    aimCamera(scene, Vec3(1.0, 1.2, 4.2), Vec3(0, 0, 0), 38);
    return result;
}

namespace {

// A torus of rings x segments quads, two triangles each, with bumps on its surface: its points
// in order, then its triangles as index triples.
template <class AddPoint, class AddFace>
void bumpyTorus(int triangles, AddPoint addPoint, AddFace addFace) {
    // The grid gets about 1.6 times as many rings as segments, and both are rounded down, so the
    // result never exceeds the request. For 1000 triangles there are 17 segments and 29 rings,
    // which makes 986 triangles. The request must be at least 4 for segments to reach 1.
    const int segments = static_cast<int>(std::sqrt(triangles / 2.0 / 1.6));
    const int rings = static_cast<int>(triangles / 2 / segments);
    const double twoPi = 2 * std::numbers::pi;
    for (int r = 0; r < rings; ++r) {
        const double a = twoPi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double b = twoPi * s / segments;
            // The tube's radius swings between 0.37 and 0.43. Both sines run through whole periods
            // around the torus, so the bumps meet without a step where the grid closes.
            const double tube = 0.4 + 0.03 * std::sin(7 * a) * std::sin(5 * b);
            const double ringRadius = 1.0 + tube * std::cos(b);
            addPoint(Vec3(ringRadius * std::cos(a), tube * std::sin(b), ringRadius * std::sin(a)));
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // Indices follow the order in which the points were added, ring by ring. The
            // remainders join the last segment to the first and the last ring to the first: with
            // 17 segments, s = 16 is followed by s = 0, so no seam points are duplicated.
            const int p00 = r * segments + s;
            const int p01 = r * segments + (s + 1) % segments;
            const int p10 = ((r + 1) % rings) * segments + s;
            const int p11 = ((r + 1) % rings) * segments + (s + 1) % segments;
            addFace(p00, p01, p11);
            addFace(p00, p11, p10);
        }
    }
}

// Used by both makeMesh and meshSceneText, so that the built scene and the written one share these
// values.
const Vec3 meshColour(0.8, 0.6, 0.3);
const Vec3 meshEye(0.5, 2.6, 2.4);
constexpr double meshFieldOfView = 45;

}  // namespace

BenchScene makeMesh(int triangles) {
    BenchScene result{"mesh " + std::to_string(triangles / 1000) + "k", std::make_unique<Scene>(),
                      2};
    Scene& scene = *result.scene;
    const Transform* node = scene.rootTransform.createChild(Mat4::identity());
    auto owned =
        std::make_unique<Trimesh>(&scene, std::make_unique<Material>(plastic(meshColour)), node);
    // The reference is taken before ownership moves to the scene; it stays usable because the move
    // passes on the pointer and leaves the mesh where it is.
    Trimesh& mesh = *owned;
    scene.add(std::unique_ptr<SceneObject>(std::move(owned)));
    // Room for every face at once, as the parser makes it.
    mesh.reserveFaces(static_cast<std::size_t>(triangles));
    bumpyTorus(
        triangles, [&](const Vec3& p) { mesh.addPoint(p); },
        [&](int i0, int i1, int i2) { mesh.addFace(i0, i1, i2); });
    // Runs after bumpyTorus has added the last face, so that the normals can draw on the whole
    // mesh.
    mesh.generateNormals();
    addLights(scene);
    aimCamera(scene, meshEye, Vec3(0, 0, 0), meshFieldOfView);
    return result;
}

std::string meshSceneText(int triangles) {
    // Seventeen significant digits read back as the very same doubles, so the parsed scene
    // renders exactly as makeMesh's.
    std::string text;
    // Seventeen digits with sign, point and a three-digit exponent take at most 24 characters, so
    // 64 leave ample room.
    char number[64];
    auto add = [&](double value) {
        std::snprintf(number, sizeof number, "%.17g", value);
        text += number;
    };
    auto addVec = [&](const Vec3& v) {
        text += '(';
        add(v.x);
        text += ", ";
        add(v.y);
        text += ", ";
        add(v.z);
        text += ')';
    };
    const Material m = plastic(meshColour);
    text += "QOV-raytracer 1.1\ncamera { position = ";
    addVec(meshEye);
    text += "; look_at = (0, 0, 0); fov = ";
    add(meshFieldOfView);
    text += "; aspectratio = 1; }\n";
    // These numbers repeat those in addLights and must change with them.
    text +=
        "point_light { position = (3, 4, 5); color = (0.8, 0.8, 0.8); "
        "constant_attenuation_coeff = 0.5; linear_attenuation_coeff = 0.05; "
        "quadratic_attenuation_coeff = 0.01; }\n";
    text += "directional_light { direction = (-0.3, -1, -0.5); color = (0.4, 0.4, 0.5); }\n";
    text += "ambient_light { color = (0.2, 0.2, 0.2); }\n";
    // The reflective channel is written before the specular one, which would set it too.
    text += "trimesh {\n  material = { reflective = (0, 0, 0); diffuse = ";
    addVec(m.diffuse.value);
    text += "; ambient = ";
    addVec(m.ambient.value);
    text += "; specular = ";
    addVec(m.specular.value);
    text += "; shininess = ";
    // One number is enough because plastic gives all three shininess channels the same value.
    add(m.shininess.value.x);
    text += "; };\n  points = (";
    bool first = true;
    // Faces are collected apart from the points, since the points list has to be closed before the
    // faces list opens.
    std::string faces;
    bumpyTorus(
        triangles,
        [&](const Vec3& p) {
            text += first ? "" : ",\n    ";
            first = false;
            addVec(p);
        },
        [&](int i0, int i1, int i2) {
            faces += faces.empty() ? "" : ",\n    ";
            faces += "(" + std::to_string(i0) + ", " + std::to_string(i1) + ", " +
                     std::to_string(i2) + ")";
        });
    text += ");\n  faces = (" + faces + ");\n  gennormals;\n}\n";
    return text;
}

BenchScene makeGlassAndMirror() {
    BenchScene result{"glass+mirror", std::make_unique<Scene>(), 5};
    Scene& scene = *result.scene;
    Placer place(scene);
    // Floor of 8 x 8 tiles.
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            // An even sum of i and j gives a dark tile and an odd one a light tile, so neighbours
            // along a row or column differ.
            const Vec3 colour = (i + j) % 2 ? Vec3(0.9, 0.9, 0.9) : Vec3(0.2, 0.2, 0.3);
            place.add<Square>(translation(-4 + i + 0.5, -1, -4 + j + 0.5) *
                                  rotation(-std::numbers::pi / 2, 1, 0, 0),
                              plastic(colour));
        }
    }
    // A back mirror wall and a row of glass and mirror objects.
    place.add<Box>(translation(0, 0.5, -4.1) * scaling(8, 3, 0.2), mirror());
    // Glass and mirror alternate, and the sphere and cylinder at the same x take opposite
    // materials. At n = 1, x is -1.2, with a mirror sphere in front of a glass cylinder as the
    // camera at z = 7.5 sees them.
    for (int n = 0; n < 5; ++n) {
        const double x = -2.4 + 1.2 * n;
        place.add<Sphere>(translation(x, -0.5, 0.5) * scaling(0.5, 0.5, 0.5),
                          n % 2 ? mirror() : glass());
        place.add<Cylinder>(translation(x, -1, -1.2) * scaling(0.3, 0.3, 1.2) *
                                rotation(-std::numbers::pi / 2, 1, 0, 0),
                            n % 2 ? glass() : mirror());
    }
    place.add<Box>(translation(-1.5, -0.6, 2) * rotation(0.6, 0, 1, 0) * scaling(0.6, 0.8, 0.6),
                   glass());
    place.add<Cone>(translation(1.5, -1, 2) * rotation(-std::numbers::pi / 2, 1, 0, 0), mirror(),
                    1.2, 0.5, 0.0, true);
    addLights(scene);
    aimCamera(scene, Vec3(0, 1.5, 7.5), Vec3(0, -0.4, 0), 42);
    return result;
}
