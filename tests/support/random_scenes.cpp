/*
 * Generates scenes and rays for randomized nearest-hit tests. Everything is drawn from the
 * caller's RandomDraws, so a seed repeats a case only while the number and order of draws stay the
 * same. That is why many draws go into named locals first: C++ leaves the evaluation order of
 * function arguments open. randomRay relies on the bounds and tree that randomScene's finished
 * scene carries.
 */
#include "accel/bsp_tree.h"
#include "accel/nearest_hit_factory.h"
#include "support/random_scenes.h"

#include <numbers>

#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "support/scene_builder.h"

// Scales first, then rotates, then translates. Scale factors start at 0.2, away from the zero that
// would flatten an object.
Mat4 RandomDraws::transform() {
    const Vec3 axis = vector(-1, 1);
    const double x = between(-5, 5);
    const double y = between(-5, 5);
    const double z = between(-5, 5);
    const double angle = between(0, 2 * std::numbers::pi);
    const double sx = between(0.2, 2);
    const double sy = between(0.2, 2);
    const double sz = between(0.2, 2);
    Mat4 m = translation(x, y, z) *
             rotation(angle, static_cast<float>(axis.x), static_cast<float>(axis.y),
                      static_cast<float>(axis.z)) *
             scaling(sx, sy, sz);
    // The corner entry is at least 0.7 and the others at most 0.1 in size, so a point with
    // coordinates within 1 of zero keeps w at 0.7 - 0.3 = 0.4 or more.
    if (uniform(fourthRows) < 0.2) {
        m(3, 0) = 0.2 * uniform(fourthRows) - 0.1;
        m(3, 1) = 0.2 * uniform(fourthRows) - 0.1;
        m(3, 2) = 0.2 * uniform(fourthRows) - 0.1;
        m(3, 3) = 0.7 + uniform(fourthRows);
    }
    return m;
}

std::unique_ptr<Scene> randomScene(RandomDraws& draw, bool vertexAttributes) {
    SceneBuilder b;
    const int count = 5 + static_cast<int>(draw.unit() * 120);
    for (int i = 0; i < count; ++i) {
        switch (static_cast<int>(draw.unit() * 6)) {
            case 0:
                b.add<Sphere>(draw.transform(), Material());
                break;
            case 1:
                b.add<Box>(draw.transform(), Material());
                break;
            case 2: {
                const Mat4 m = draw.transform();
                b.add<Cylinder>(m, Material(), draw.unit() < 0.8);
                break;
            }
            case 3: {
                const Mat4 m = draw.transform();
                // Radii apart enough that the side keeps inside the bounds.
                const double bottom = draw.between(0, 1.5);
                // Half the cones widen upwards, such as bottom 1.2 with top between 1.4 and 2.2;
                // the rest have top radius 0.
                const double top = draw.unit() < 0.5 ? bottom + draw.between(0.2, 1) : 0.0;
                const double height =
                    draw.unit() < 0.9 ? draw.between(0.3, 3) : -draw.between(0.3, 3);
                const bool capped = draw.unit() < 0.8;
                b.add<Cone>(m, Material(), height, bottom, top, capped);
                break;
            }
            case 4:
                b.add<Square>(draw.transform(), Material());
                break;
            default: {
                // Built without the builder's add because the constructor takes the transform and
                // the points come later. The scene takes ownership before the mesh is filled; m
                // stays valid because moving the pointer does not move the mesh.
                Scene& scene = *b.scene;
                const Transform* t = scene.rootTransform.createChild(draw.transform());
                auto mesh = std::make_unique<Trimesh>(&scene, std::make_unique<Material>(), t);
                Trimesh& m = *mesh;
                scene.add(std::unique_ptr<SceneObject>(std::move(mesh)));
                for (int p = 0; p < 6; ++p) {
                    m.addPoint(draw.vector(-1, 1));
                    if (vertexAttributes) {
                        m.addNormal(draw.vector(-1, 1));
                        m.addMaterial(std::make_unique<Material>(diffuse(draw.vector(0, 1))));
                    }
                }
                // Faces 0-1-2, 1-2-3, 2-3-4 and 3-4-5 form a strip using all six points, with
                // neighbours sharing an edge.
                for (int f = 0; f < 4; ++f) {
                    m.addFace(f, f + 1, f + 2);
                }
            }
        }
    }
    return b.finish();
}

// The scene must have its tree built, as the pointer is dereferenced unchecked. One draw picks the
// origin: below 0.4 the wide cube, otherwise the scene's box, and above 0.85 a box point that may
// then move onto a split plane.
Ray randomRay(RandomDraws& draw, const Scene& scene) {
    const BoundingBox& box = scene.sceneBounds;
    const BspTree& tree = *bspTreeOf(scene);
    Vec3 origin;
    const double kind = draw.unit();
    if (kind < 0.4) {
        origin = draw.vector(-12, 12);  // mostly outside
    } else {
        const double x = draw.between(box.min.x, box.max.x);
        const double y = draw.between(box.min.y, box.max.y);
        origin = Vec3(x, y, draw.between(box.min.z, box.max.z));
    }
    if (kind > 0.85) {
        // Exactly on the plane of a random inner node.
        const BspNode& node = tree.nodes[static_cast<std::size_t>(
            draw.unit() * static_cast<double>(tree.nodes.size()))];
        // Only the coordinate on the split axis is replaced; a leaf has no plane, so the origin
        // stays.
        if (!node.isLeaf()) {
            origin[node.axis] = node.split;
        }
    }
    Vec3 direction = normalize(draw.vector(-1, 1));
    if (draw.unit() < 0.15) {
        direction[static_cast<int>(draw.unit() * 3)] = 0;  // parallel to one axis' planes
        // Zeroing shortens the vector: (0.6, 0.8, 0) without its y has length 0.6 and becomes (1,
        // 0, 0).
        direction = normalize(direction);
    }
    return {origin, direction, RayKind::Visibility};
}
