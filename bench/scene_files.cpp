/*
 * Prints a scene as text in two languages, this project's own and POV-Ray's, with one entry point
 * for each. Both take the same path: the camera, the lights unless a mask is asked for, then the
 * objects listed by writtenObjects(), each made of a shape, a material string and a placement. A
 * material helper lives for one file and remembers what it has printed. Ask it for an object's
 * material before printing any of that object's text, since the call may itself print a shared
 * statement. An object kind, texture or transform that cannot be expressed throws part-way,
 * leaving the text already printed in the stream.
 */
#include "bench/scene_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "scene/transform.h"
#include "scene/light.h"

namespace {

// Geometry and colours: 9 significant digits, plenty for both parsers and far shorter than a
// round trip. Tiny values become 0 so that no exponent is written.
std::string num(double x) {
    if (std::fabs(x) < 1e-12) {
        return "0";
    }
    // The longest result, such as -1.23456789e+300, takes 16 characters and a terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", x);
    return text;
}

// The camera: every digit, so that both programs aim exactly as the scene built in code does.
std::string exact(double x) {
    // 17 significant digits are enough to read back the same double; the longest such text is 24
    // characters.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

std::string tuple(const Vec3& v) {
    return "(" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ")";
}
std::string angled(const Vec3& v) {
    return "<" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ">";
}
std::string angledExact(const Vec3& v) {
    return "<" + exact(v.x) + ", " + exact(v.y) + ", " + exact(v.z) + ">";
}

bool isZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
double mean(const Vec3& v) { return (v.x + v.y + v.z) / 3; }

// Gives a channel's value, or throws when a texture map supplies it. The material writers pass a
// channel through here before they read its `value` directly, so keep that order when adding a
// channel. The reference points into the material.
const Vec3& constant(const MaterialValue& channel) {
    if (channel.map) {
        throw std::runtime_error("a material with a texture map cannot be written");
    }
    return channel.value;
}

const Mat4& worldOf(const Geometry& object) {
    // Static because a reference is returned: an object without a transform shares this one
    // matrix, the others hand out their own.
    static const Mat4 identity = Mat4::identity();
    return object.transform ? object.transform->world : identity;
}

// A uniform scale followed by a translation: what a sphere of a grid has.
bool isScaleAndMove(const Mat4& m) {
    // The comparisons are exact, so a rotation that leaves even a tiny off-diagonal entry counts
    // as a general matrix. A diagonal of (2, 2, 2) passes with any translation; (2, 2, 3) and (-2,
    // -2, -2) do not. Callers use m(0, 0) directly as a scale or a radius, hence the demand that
    // it be positive.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (r != c && m(r, c) != 0) {
                return false;
            }
        }
    }
    return m(0, 0) == m(1, 1) && m(1, 1) == m(2, 2) && m(0, 0) > 0 && m(3, 0) == 0 &&
           m(3, 1) == 0 && m(3, 2) == 0 && m(3, 3) == 1;
}

// The box around every bounded object: where the scene is, for placing and fitting lights.
BoundingBox sceneBounds(const Scene& scene) {
    BoundingBox box;
    // Keeps the default-constructed box out of the merge, where it could stretch the result. With
    // no bounded object that default box is what comes back.
    bool first = true;
    for (const auto& object : scene.objects) {
        if (object->hasBoundingBox()) {
            box = first ? object->bounds : merge(box, object->bounds);
            first = false;
        }
    }
    return box;
}

template <class T>
const T* as(const SceneObject& object) {
    // Null when the object is of another type, so the writers can chain these calls as tests.
    return dynamic_cast<const T*>(&object);
}

// ---- Our language ----

// Materials in our language. The two channels that vary from object to object in generated
// scenes (ambient and diffuse) go into each object's own body; the others into top-level
// material statements, written whenever they change and inherited by the objects after them,
// as the POV-Ray file shares its finishes.
class RayMaterials {
public:
    RayMaterials(std::ostream& o, bool flatMask) : out(o), flat(flatMask) {}

    // Writes a top-level statement first when the shared channels change; returns the
    // object's own material attribute, empty when it has nothing of its own.
    std::string of(const Material& m) {
        std::string shared;
        std::string own;
        // A mask looks at no channel, so textured materials do not throw here. The text is the
        // same for each object, so a single statement serves the whole file.
        if (flat) {
            shared = " emissive = (1, 1, 1);";
        } else {
            // A specular colour also sets the reflective one unless reflective follows it.
            shared = " emissive = " + tuple(constant(m.emissive)) +
                     "; specular = " + tuple(constant(m.specular)) +
                     "; reflective = " + tuple(constant(m.reflective)) +
                     "; transmissive = " + tuple(constant(m.transmissive)) +
                     "; shininess = " + num(constant(m.shininess).x) +
                     "; index = " + num(constant(m.index).x) + ";";
            // Zero colours can be left out because the shared statements never set ambient or
            // diffuse: no earlier object's colour can come through by inheritance.
            if (!isZero(constant(m.ambient))) {
                own += " ambient = " + tuple(m.ambient.value) + ";";
            }
            if (!isZero(constant(m.diffuse))) {
                own += " diffuse = " + tuple(m.diffuse.value) + ";";
            }
        }
        // Only the last statement is remembered, as that is the one in force for the next object.
        // Shared channels A, A, B, A print three statements. `current` starts empty and `shared`
        // never is, so the first object always prints one.
        if (shared != current) {
            out << "material = {" << shared << " }\n";
            current = shared;
        }
        return own.empty() ? "" : "material = {" + own + " }";
    }

private:
    std::ostream& out;
    bool flat;
    std::string current;
};

// Wraps an element in the transform forms that place it: none, translate and scale, or the
// general matrix.
std::string rayPlaced(const Mat4& m, const std::string& element) {
    if (m == Mat4::identity()) {
        return element;
    }
    // The scale goes innermost so that it does not stretch the move: a scale of 2 at (5, 0, 0)
    // gives translate(5, 0, 0, scale(2, element)). A scale of 1 or a zero move is left out.
    if (isScaleAndMove(m)) {
        std::string inner = m(0, 0) == 1 ? element : "scale(" + num(m(0, 0)) + ", " + element + ")";
        if (m(0, 3) == 0 && m(1, 3) == 0 && m(2, 3) == 0) {
            return inner;
        }
        return "translate(" + num(m(0, 3)) + ", " + num(m(1, 3)) + ", " + num(m(2, 3)) + ", " +
               inner + ")";
    }
    // Each row ends in a comma, so the element can follow directly as the last argument.
    std::string rows;
    for (int r = 0; r < 4; ++r) {
        rows += "(" + num(m(r, 0)) + ", " + num(m(r, 1)) + ", " + num(m(r, 2)) + ", " +
                num(m(r, 3)) + "), ";
    }
    return "transform(" + rows + element + ")";
}

void writeRayMesh(std::ostream& out, const Trimesh& mesh, const std::string& material) {
    if (!mesh.materials.empty()) {
        throw std::runtime_error("a mesh with per-vertex materials cannot be written");
    }
    // The whole element is built as a string before anything is printed, because rayPlaced() has
    // to put its transform around it. Points and normals stay in the mesh's own coordinates.
    std::string text = "trimesh {\n" + material + "\npoints = (";
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        text += (i ? ",\n" : "") + tuple(mesh.points[i]);
    }
    text += ");\n";
    if (!mesh.normals.empty()) {
        text += "normals = (";
        for (size_t i = 0; i < mesh.normals.size(); ++i) {
            text += (i ? ",\n" : "") + tuple(mesh.normals[i]);
        }
        text += ");\n";
    }
    text += "faces = (";
    for (size_t i = 0; i < mesh.faces().size(); ++i) {
        const int* f = mesh.faces()[i]->indices;
        text += (i ? ",\n(" : "(") + std::to_string(f[0]) + ", " + std::to_string(f[1]) + ", " +
                std::to_string(f[2]) + ")";
    }
    text += ");\n}";
    out << rayPlaced(worldOf(mesh), text) << "\n";
}

// ---- POV-Ray's language ----

// The modifiers standing for a material: texture and, for transparent ones, interior. Finishes
// are shared through #declare, written to `out` before their first use.
class PovMaterials {
public:
    explicit PovMaterials(std::ostream& o) : out(o) {}

    std::string of(const Material& m, bool flat) {
        if (flat) {
            return "texture { pigment { rgb 1 } finish { ambient 0 diffuse 0 emission 1 } }";
        }
        const Vec3& kd = constant(m.diffuse);
        const Vec3& kt = constant(m.transmissive);
        // One number stands for the three colour channels: (0.9, 0.6, 0.3) gives 0.6. The clamp
        // keeps 1 - transmit from going negative.
        const double transmit = std::clamp(mean(kt), 0.0, 1.0);
        // POV-Ray lights the surface of a transparent pigment by (1 - transmit) only.
        const double lift = transmit < 1 ? 1 / (1 - transmit) : 1;
        // Ambient and emission multiply the pigment there; here they stand alone.
        auto overDiffuse = [&](const Vec3& k) {
            Vec3 r;
            for (int c = 0; c < 3; ++c) {
                // Ambient 0.1 over diffuse 0.5 gives 0.2 when opaque, and the pigment brings it
                // back to 0.2 * 0.5 = 0.1. With transmit 0.6 it gives 0.5, and 0.5 * 0.5 * 0.4 is
                // 0.1 again. A channel without diffuse gets 0, since no factor can brighten a
                // black pigment.
                r[c] = kd[c] > 0 ? k[c] / kd[c] * lift : 0;
            }
            return r;
        };
        std::string finish = "ambient rgb " + angled(overDiffuse(constant(m.ambient)));
        if (!isZero(constant(m.emissive))) {
            finish += " emission rgb " + angled(overDiffuse(m.emissive.value));
        }
        // The pigment already carries the diffuse colour, so this factor is 1 for opaque surfaces
        // and otherwise only undoes the dimming by transparency.
        finish += " diffuse " + num(lift);
        // The highlight strength is a single number here, so a coloured specular is averaged.
        const double phong = mean(constant(m.specular));
        if (phong > 0) {
            finish += " phong " + num(phong) + " phong_size " + num(constant(m.shininess).x);
        }
        if (!isZero(constant(m.reflective))) {
            finish += " reflection { rgb " + angled(m.reflective.value) + " }";
        }
        // The finish text is the key, so materials that differ only in pigment share a
        // declaration. The name is made from the map's size before insertion: F0, F1 and so on.
        // For a known finish nothing is inserted and `entry` is the existing one.
        auto [entry, added] = finishes.try_emplace(finish, "F" + std::to_string(finishes.size()));
        if (added) {
            out << "#declare " << entry->second << " = finish { " << finish << " }\n";
        }
        std::string text = "texture { pigment { ";
        text += transmit > 0 ? "rgbt <" + num(kd.x) + ", " + num(kd.y) + ", " + num(kd.z) + ", " +
                                   num(transmit) + ">"
                             : "rgb " + angled(kd);
        text += " } finish { " + entry->second + " } }";
        // The index of refraction matters only where light passes through, so opaque objects get
        // no interior.
        if (transmit > 0) {
            text += " interior { ior " + num(constant(m.index).x) + " }";
        }
        return text;
    }

private:
    std::ostream& out;
    std::map<std::string, std::string> finishes;
};

// POV-Ray's matrix takes row vectors: its 4 x 3 entries are our 3 x 4 ones transposed.
std::string povMatrix(const Mat4& m) {
    // The twelve numbers have no place for the bottom row, so it must be (0, 0, 0, 1).
    if (m(3, 0) != 0 || m(3, 1) != 0 || m(3, 2) != 0 || m(3, 3) != 1) {
        throw std::runtime_error("a projective transform cannot be written");
    }
    if (m == Mat4::identity()) {
        return "";
    }
    std::string text = " matrix <";
    // Column by column, with the translation last: a pure move by (5, 6, 7) gives <1, 0, 0, 0, 1,
    // 0, 0, 0, 1, 5, 6, 7>. The leading space lets callers append the result straight after a
    // material, and identity appends nothing.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            text += num(m(r, c)) + (c == 3 && r == 2 ? ">" : ", ");
        }
    }
    return text;
}

void writePovMesh(std::ostream& out, const Trimesh& mesh, const std::string& material) {
    if (!mesh.materials.empty()) {
        throw std::runtime_error("a mesh with per-vertex materials cannot be written");
    }
    std::string text = "mesh2 {\nvertex_vectors { " + std::to_string(mesh.points.size());
    for (const Vec3& p : mesh.points) {
        // The count stands first in each list, so every entry, the first included, follows a
        // comma.
        text += ",\n" + angled(p);
    }
    text += " }\n";
    if (!mesh.normals.empty()) {
        // Without normal_indices, each face takes the normals of its vertices.
        text += "normal_vectors { " + std::to_string(mesh.normals.size());
        for (const Vec3& n : mesh.normals) {
            text += ",\n" + angled(n);
        }
        text += " }\n";
    }
    text += "face_indices { " + std::to_string(mesh.faces().size());
    for (const TrimeshFace* face : mesh.faces()) {
        text += ",\n<" + std::to_string(face->indices[0]) + ", " +
                std::to_string(face->indices[1]) + ", " + std::to_string(face->indices[2]) + ">";
    }
    out << text << " }\n" << material << povMatrix(worldOf(mesh)) << "\n}\n";
}

// Point-light attenuation: ours is f(d) = min(1, 1 / (c + l d + q d^2)), POV-Ray's is
// 2 / (1 + (d / D)^p). D and p make value and slope agree at d0.
struct Fade {
    // When false, the light is written without fade keywords, and `distance` and `power` mean
    // nothing.
    bool used = false;
    double distance = 0, power = 0;
    double colourScale = 1;  // when no fade fits: the light's strength at d0
};

// With r = (d0 / D)^p, equal values give r = 2 / f - 1. The relative slope of POV-Ray's curve is p
// r / (d0 (1 + r)), which solved for p gives `power`; D then follows from r. For c = l = 0, q = 1
// and d0 = 2: f = 0.25, r = 7, slope = 1, power = 16 / 7 or about 2.29, and distance about 0.854.
Fade fitFade(const PointLight& light, double d0) {
    const double c = light.constantCoeff, l = light.linearCoeff, q = light.quadraticCoeff;
    const double denominator = c + l * d0 + q * d0 * d0;
    const double f = 1 / denominator;
    Fade fade;
    // Written as a negation so that NaN ends here too. Past this point a positive f is below 1, so
    // r is above 1 and can be divided by.
    if (!(f < 1)) {
        return fade;  // unattenuated there, as everywhere nearer
    }
    const double r = 2 / f - 1;                           // (d0 / D)^p
    const double slope = (l + 2 * q * d0) / denominator;  // -f'(d0) / f(d0)
    const double power = slope * d0 * (1 + r) / r;
    // A light with only a constant coefficient has no slope to match: c = 2 gives f = 0.5 and
    // power 0. Its colour is then scaled by 0.5 instead.
    if (!(power > 0) || !std::isfinite(power)) {
        fade.colourScale = f;
        return fade;
    }
    fade.used = true;
    fade.power = power;
    fade.distance = d0 / std::pow(r, 1 / power);
    return fade;
}

// The objects a scene file lists, in order: everything but mesh faces (written with their
// mesh), each with its material.
std::vector<const MaterialSceneObject*> writtenObjects(const Scene& scene) {
    std::vector<const MaterialSceneObject*> written;
    for (const auto& object : scene.objects) {
        // Tested before the cast below, so that a face is neither listed as an object of its own
        // nor taken for an unknown kind.
        if (as<TrimeshFace>(*object)) {
            continue;
        }
        const auto* owner = dynamic_cast<const MaterialSceneObject*>(object.get());
        if (!owner) {
            throw std::runtime_error("an object of unknown kind cannot be written");
        }
        // The pointers are borrowed: the scene must outlive the list.
        written.push_back(owner);
    }
    return written;
}

}  // namespace

void writeRayFile(std::ostream& out, const Scene& scene, const SceneFileOptions& options) {
    const Camera& camera = scene.camera;
    // normalizedHeight is the height of the image plane at distance 1, and the factor turns
    // radians into degrees: a height of 2 gives 2 * atan(1), or 90 degrees.
    const double fov = 2 * std::atan(camera.normalizedHeight / 2) * 57.29577951307855;
    // The second column of the orientation is where it sends the y axis.
    const Vec3 up(camera.orientation(0, 1), camera.orientation(1, 1), camera.orientation(2, 1));
    auto exactTuple = [](const Vec3& v) {
        return "(" + exact(v.x) + ", " + exact(v.y) + ", " + exact(v.z) + ")";
    };
    out << "QOV-raytracer 1.1\n\ncamera {\n  position = " << exactTuple(camera.eye)
        << ";\n  viewdir = " << exactTuple(camera.look) << ";\n  updir = " << exactTuple(up)
        << ";\n  fov = " << exact(fov) << ";\n  aspectratio = " << exact(camera.aspectRatio)
        << ";\n}\n\n";
    if (!options.flat) {
        for (const auto& light : scene.lights) {
            if (const auto* point = dynamic_cast<const PointLight*>(light.get())) {
                out << "point_light { position = " << tuple(point->position)
                    << "; color = " << tuple(point->color)
                    << "; constant_attenuation_coeff = " << num(point->constantCoeff)
                    << "; linear_attenuation_coeff = " << num(point->linearCoeff)
                    << "; quadratic_attenuation_coeff = " << num(point->quadraticCoeff) << "; }\n";
            } else if (const auto* sun = dynamic_cast<const DirectionalLight*>(light.get())) {
                out << "directional_light { direction = " << tuple(sun->direction)
                    << "; color = " << tuple(sun->color) << "; }\n";
            }
        }
        if (!isZero(scene.ambient)) {
            out << "ambient_light { color = " << tuple(scene.ambient) << "; }\n";
        }
        out << "\n";
    }
    RayMaterials materials(out, options.flat);
    for (const MaterialSceneObject* owner : writtenObjects(scene)) {
        const SceneObject& o = *owner;
        const Mat4& world = worldOf(o);
        // May print a material statement, so it has to run while the output is between two
        // elements.
        const std::string material = materials.of(*owner->material);
        // Meshes leave the loop early because writeRayMesh() applies the world transform itself.
        if (const auto* mesh = as<Trimesh>(o)) {
            writeRayMesh(out, *mesh, material);
            continue;
        }
        std::string element;
        if (as<Sphere>(o)) {
            element = "sphere { " + material + " }";
        } else if (as<Box>(o)) {
            element = "box { " + material + " }";
        } else if (as<Square>(o)) {
            element = "square { " + material + " }";
        } else if (const auto* cylinder = as<Cylinder>(o)) {
            if (!cylinder->capped) {
                throw std::runtime_error("an open cylinder cannot be written");
            }
            element = "cylinder { " + material + " }";
        } else if (const auto* cone = as<Cone>(o)) {
            element = "cone { height = " + num(cone->height) +
                      "; bottom_radius = " + num(cone->bottomRadius) +
                      "; top_radius = " + num(cone->topRadius) +
                      "; capped = " + (cone->capped ? "true" : "false") + "; " + material + " }";
        } else {
            throw std::runtime_error("an object of unknown kind cannot be written");
        }
        // The shapes above carry no position or size of their own, apart from the cone's
        // dimensions; the world matrix supplies the rest.
        out << rayPlaced(world, element) << "\n";
    }
}

void writePovFile(std::ostream& out, const Scene& scene, const SceneFileOptions& options) {
    const Camera& camera = scene.camera;
    out << "// " << options.width << " x " << options.height << " pixels, depth " << options.depth
        << "\n#version 3.7;\n"
        << "global_settings { assumed_gamma 1.0 max_trace_level " << options.depth + 1
        << " adc_bailout 0";
    if (!options.flat) {
        out << " ambient_light rgb " << angled(scene.ambient);
    }
    out << " }\nbackground { rgb 0 }\n";
    // Its rays go through pixel centres: half a pixel left and down from it are our corners.
    const Vec3 direction =
        camera.look - camera.u * (0.5 / options.width) - camera.v * (0.5 / options.height);
    out << "camera { perspective location " << angledExact(camera.eye) << " direction "
        << angledExact(direction) << " right " << angledExact(camera.u) << " up "
        << angledExact(camera.v) << " }\n";

    const BoundingBox bounds = sceneBounds(scene);
    const Vec3 middle = (bounds.min + bounds.max) * 0.5;
    // The diagonal of the scene's box. The added 1 keeps it above zero when the box is a single
    // point.
    const double reach = std::sqrt(dot(bounds.max - bounds.min, bounds.max - bounds.min)) + 1;
    if (!options.flat) {
        for (const auto& light : scene.lights) {
            if (const auto* point = dynamic_cast<const PointLight*>(light.get())) {
                const Vec3 toMiddle = middle - point->position;
                // The fade is fitted at the distance from this light to the middle of the scene,
                // so lights with equal coefficients can get different fades.
                const Fade fade = fitFade(*point, std::sqrt(dot(toMiddle, toMiddle)));
                out << "light_source { " << angled(point->position) << " color rgb "
                    << angled(point->color * fade.colourScale);
                if (fade.used) {
                    out << " fade_distance " << num(fade.distance) << " fade_power "
                        << num(fade.power);
                }
                out << " }\n";
            } else if (const auto* sun = dynamic_cast<const DirectionalLight*>(light.get())) {
                // The source sits against the direction the light travels. With a unit direction
                // and a box diagonal of 9, reach is 10 and the source is 10,000 units from the
                // middle.
                out << "light_source { " << angled(middle - sun->direction * (1000 * reach))
                    << " color rgb " << angled(sun->color) << " parallel point_at "
                    << angled(middle) << " }\n";
            }
        }
    }
    out << "\n";

    PovMaterials materials(out);
    for (const MaterialSceneObject* owner : writtenObjects(scene)) {
        const SceneObject& o = *owner;
        // Fetched before the object's text starts, so that a new #declare lands at top level and
        // ahead of its first use.
        const std::string material = materials.of(*owner->material, options.flat);
        const Mat4& world = worldOf(o);
        if (const auto* mesh = as<Trimesh>(o)) {
            writePovMesh(out, *mesh, material);
        } else if (as<Sphere>(o) && isScaleAndMove(world)) {
            out << "sphere { <" << num(world(0, 3)) << ", " << num(world(1, 3)) << ", "
                << num(world(2, 3)) << ">, " << num(world(0, 0)) << " " << material << " }\n";
        } else if (as<Sphere>(o)) {
            out << "sphere { 0, 1 " << material << povMatrix(world) << " }\n";
        } else if (as<Box>(o)) {
            // A single number stands for all three coordinates in POV-Ray: this is the unit cube
            // around the origin.
            out << "box { -0.5, 0.5 " << material << povMatrix(world) << " }\n";
        } else if (as<Square>(o)) {
            // The unit square in the plane z = 0, listed by its four corners.
            out << "polygon { 4, <-0.5, -0.5, 0>, <0.5, -0.5, 0>, <0.5, 0.5, 0>, <-0.5, 0.5, 0> "
                << material << povMatrix(world) << " }\n";
        } else if (const auto* cylinder = as<Cylinder>(o)) {
            // Radius 1 from the origin to z = 1; `z` is POV-Ray's name for <0, 0, 1>. An open
            // cylinder can be written here, while writeRayFile() throws on one.
            out << "cylinder { 0, z, 1 " << (cylinder->capped ? "" : "open ") << material
                << povMatrix(world) << " }\n";
        } else if (const auto* cone = as<Cone>(o)) {
            // The bottom radius belongs to the end at the origin, the top radius to the end at
            // `height` along z.
            out << "cone { 0, " << num(cone->bottomRadius) << ", <0, 0, " << num(cone->height)
                << ">, " << num(cone->topRadius) << (cone->capped ? " " : " open ") << material
                << povMatrix(world) << " }\n";
        } else {
            throw std::runtime_error("an object of unknown kind cannot be written");
        }
    }
}
