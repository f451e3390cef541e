// Groups, transform forms, primitives, meshes and the nesting limit.
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "geometry/trimesh.h"
#include "parse_helpers.h"
#include "support/test_support.h"

namespace {

// Parses short scene texts and checks the objects, transform nodes, mesh data, errors and warnings
// they produce. Tests that expect a scene pass the text without its head to parseBody and look at
// the scene's object list and the tree under rootTransform. Tests that expect a refusal pass the
// whole text, head included, to parseOutcome and compare the failure and message. Warnings do not
// stop a parse, so warningsOf runs a parser of its own and reads them back afterwards. objectAs
// gives null for an object of another type and throws for an index past the end, so tests assert
// on its result before using it.
template <typename T>
const T* objectAs(const Scene& scene, size_t i) {
    return dynamic_cast<const T*>(scene.objects.at(i).get());
}

TEST(ParseGeometry, PrimitivesEnterTheSceneInOrderUnderTheRootTransform) {
    auto scene = parseBody(
        "sphere { name = ball; } box { } square { } cylinder { name = \"tube 1\" }\n"
        "cone { } trimesh { } polymesh { }");
    // The text mixes entries with and without semicolons, so this count also shows that the
    // separators are optional. The polymesh at index 6 must come out as a Trimesh, like the
    // trimesh before it.
    ASSERT_EQ(scene->objects.size(), 7u);
    EXPECT_NE(objectAs<Sphere>(*scene, 0), nullptr);
    EXPECT_NE(objectAs<Box>(*scene, 1), nullptr);
    EXPECT_NE(objectAs<Square>(*scene, 2), nullptr);
    ASSERT_NE(objectAs<Cylinder>(*scene, 3), nullptr);
    EXPECT_TRUE(objectAs<Cylinder>(*scene, 3)->capped);
    EXPECT_NE(objectAs<Cone>(*scene, 4), nullptr);
    EXPECT_NE(objectAs<Trimesh>(*scene, 5), nullptr);
    EXPECT_NE(objectAs<Trimesh>(*scene, 6), nullptr);
    for (const auto& object : scene->objects) {
        // Compares addresses, not matrices: without a transform form an object refers to the root
        // node itself and gets no node of its own.
        EXPECT_EQ(object->transform, &scene->rootTransform);
        EXPECT_EQ(object->scene, scene.get());
    }
}

TEST(ParseGeometry, ConeDefaultsAndAttributes) {
    // The second cone writes height twice, and the checks below expect the later value, 2, to win.
    auto scene = parseBody(
        "cone { }\n"
        "cone { height = 5; height = 2; bottom_radius = 0.5 top_radius = 0.25; capped = false; "
        "name = c }");
    const Cone* plain = objectAs<Cone>(*scene, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->height, 1.0);
    EXPECT_EQ(plain->bottomRadius, 1.0);
    EXPECT_LE(plain->topRadius, 0.0001);  // 0, or the cone's smallest radius
    EXPECT_TRUE(plain->capped);
    const Cone* custom = objectAs<Cone>(*scene, 1);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->height, 2.0);
    EXPECT_EQ(custom->bottomRadius, 0.5);
    EXPECT_EQ(custom->topRadius, 0.25);
    EXPECT_FALSE(custom->capped);
}

TEST(ParseTransforms, RotateInsideTranslateTurnsFirstThenMoves) {
    auto scene = parseBody("translate(1, 2, 3, rotate(0, 0, 1, 1.5707963267948966, sphere { }));");
    const Transform* t = scene->objects.at(0)->transform;
    // The scene text gives the axis before the angle, while rotation() takes the angle first. The
    // matrices are compared exactly, which works because the written angle reads as the same
    // double as pi / 2.
    const Mat4 expected = translation(1, 2, 3) * rotation(std::numbers::pi / 2, 0, 0, 1);
    EXPECT_EQ(t->world, expected);
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), and the move then gives (1, 3, 3). In the
    // opposite order the result would be (-2, 2, 3).
    expectNear(transformPoint(t->world, {1, 0, 0}), {1, 3, 3});
    // One node per form, the rotation below the translation.
    ASSERT_EQ(scene->rootTransform.children.size(), 1u);
    EXPECT_EQ(t->parent, scene->rootTransform.children[0].get());
}

TEST(ParseTransforms, TransformFormOfATranslationEqualsTheTranslateForm) {
    auto scene = parseBody(
        "transform((1, 0, 0, 1), (0, 1, 0, 2), (0, 0, 1, 3), (0, 0, 0, 1), box { })\n"
        "translate(1, 2, 3, box { })");
    // The four tuples are the rows of the matrix, so the offset is the last number of each of the
    // first three.
    EXPECT_EQ(scene->objects.at(0)->transform->world, translation(1, 2, 3));
    EXPECT_EQ(scene->objects.at(1)->transform->world, translation(1, 2, 3));
}

TEST(ParseTransforms, ScaleTakesOneOrThreeNumbers) {
    auto scene = parseBody("scale(2, sphere { }) scale(1, 2, 3, sphere { });");
    EXPECT_EQ(scene->objects.at(0)->transform->world, scaling(2, 2, 2));
    EXPECT_EQ(scene->objects.at(1)->transform->world, scaling(1, 2, 3));
}

TEST(ParseTransforms, GroupsShareTheirNodeAndEmptyFormsStillMakeNodes) {
    auto scene = parseBody("translate(1, 0, 0, { }) translate(0, 1, 0, { sphere { } box { } })");
    // The first form holds an empty group and still adds a child here, though it adds no object.
    // The braces of the second add no node below it, so both of its objects refer directly to that
    // child.
    ASSERT_EQ(scene->rootTransform.children.size(), 2u);
    EXPECT_EQ(scene->objects.size(), 2u);
    const Transform* second = scene->rootTransform.children[1].get();
    EXPECT_EQ(scene->objects.at(0)->transform, second);
    EXPECT_EQ(scene->objects.at(1)->transform, second);
}

// Indices of the faces of the scene, in object order (the mesh itself comes last).
std::vector<std::vector<int>> faceIndices(const Scene& scene) {
    std::vector<std::vector<int>> faces;
    for (const auto& object : scene.objects) {
        if (auto* face = dynamic_cast<const TrimeshFace*>(object.get())) {
            faces.push_back({face->indices[0], face->indices[1], face->indices[2]});
        }
    }
    return faces;
}

// Five points despite the name, so indices 0 to 4 are valid.
const std::string Square4 = "points = ((0,0,0), (1,0,0), (1,1,0), (0,1,0), (0.5,2,0));";

TEST(ParseTrimesh, PolygonFacesBecomeFansAroundTheirFirstVertex) {
    // The faces come before the points they refer to, so indices can only be checked once the
    // block has been read. The empty list at the end must leave the earlier faces in place.
    auto scene = parseBody("trimesh { faces = ((0, 1, 2, 3), (4, 0, 1, 2, 3)); " + Square4 +
                           " faces = (); }");
    using Faces = std::vector<std::vector<int>>;
    // A polygon of n vertices gives n - 2 triangles: two from the first face and three from the
    // second, whose fan turns around vertex 4 because that is written first.
    EXPECT_EQ(faceIndices(*scene), (Faces{{0, 1, 2}, {0, 2, 3}, {4, 0, 1}, {4, 1, 2}, {4, 2, 3}}));
    // Faces first, then the mesh; every face refers to it and shares its transform.
    ASSERT_EQ(scene->objects.size(), 6u);
    const Trimesh* mesh = objectAs<Trimesh>(*scene, 5);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->points.size(), 5u);
    EXPECT_EQ(mesh->faces().size(), 5u);
    for (const TrimeshFace* face : mesh->faces()) {
        EXPECT_EQ(face->mesh, mesh);
        EXPECT_EQ(face->transform, mesh->transform);
    }
}

TEST(ParseTrimesh, IndicesAreTruncatedTowardZero) {
    auto scene =
        parseBody("trimesh { " + Square4 + " faces = ((0.7, 1.2, 2.9), (-0.5, 3.99, 4)); }");
    using Faces = std::vector<std::vector<int>>;
    // 2.9 becomes 2 and 3.99 becomes 3, where rounding would give 3 and 4. -0.5 becomes 0, so it
    // is a valid index and not a negative one.
    EXPECT_EQ(faceIndices(*scene), (Faces{{0, 1, 2}, {0, 3, 4}}));
}

TEST(ParseTrimesh, ListsAppendAndGennormalsFillsOneNormalPerPoint) {
    // Index 2 exists only if the second points list is added to the first, giving 1 + 2 points.
    auto scene = parseBody(
        "polymesh { points = ((0,0,0)); points = ((1,0,0), (0,1,0)); faces = ((0,1,2)); "
        "gennormals; }");
    const Trimesh* mesh = objectAs<Trimesh>(*scene, 1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->points.size(), 3u);
    EXPECT_EQ(mesh->normals.size(), 3u);

    scene = parseBody(
        "trimesh { points = ((0,0,0), (1,0,0), (0,1,0)); normals = ((0,0,1), (0,0,1)); "
        "normals = ((0,0,1)); }");
    // The earlier pointer belonged to the scene just replaced, so it has to be fetched again. This
    // mesh has no faces, which puts it at index 0 and not after a face.
    mesh = objectAs<Trimesh>(*scene, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->normals.size(), 3u);
}

TEST(ParseTrimesh, ARefusedFaceEndsTheParseAfterTheClosingBrace) {
    // The bad index is only noticed once the block is read, so a later syntax error in the
    // same block wins.
    const ParseOutcome outcome = parseOutcome(
        "QOV-raytracer 1.1 trimesh { points = ((0,0,0),(1,0,0),(0,1,0)); faces = ((0,1,3)); "
        "box = 1 }");
    EXPECT_EQ(outcome.failure, Failure::Syntax);
    EXPECT_EQ(outcome.message, "Expected: trimesh attributes");
}

// n nested levels of `open`, closed by `close`, around one sphere.
std::string nested(int n, const std::string& open, const std::string& close) {
    // An empty close leaves the text unfinished, which suits tests that expect the parser to stop
    // before it gets to the sphere.
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += open;
    }
    text += "sphere { }";
    for (int i = 0; i < n; ++i) {
        text += close;
    }
    return text;
}

TEST(ParseNesting, TheDeepestAllowedSceneParses) {
    // The limit counts groups and transform forms; the sphere inside the deepest adds none.
    const int levels = Parser::MaxNestingDepth;
    for (const auto& [open, close] :
         {std::pair<std::string, std::string>{"{ ", " }"}, {"translate(0, 0, 1, ", ")"}}) {
        auto scene = parseBody(nested(levels, open, close));
        ASSERT_EQ(scene->objects.size(), 1u) << open;
        int depth = 0;
        // Walks up to the root, the node without a parent, counting the nodes on the way. Plain
        // groups count toward the limit but make no node, hence the expected depth of 0 for them.
        for (const Transform* t = scene->objects[0]->transform; t->parent; t = t->parent) {
            ++depth;
        }
        EXPECT_EQ(depth, open == "{ " ? 0 : levels);
    }
}

TEST(ParseNesting, DeeperScenesAreRefusedWithoutExhaustingTheStack) {
    const std::string message = "Scene nested too deeply (more than " +
                                std::to_string(Parser::MaxNestingDepth) + " levels)";
    for (const std::string& open : {std::string("{ "), std::string("translate(0, 0, 1, "),
                                    std::string("rotate(1, 0, 0, 0.1, { ")}) {
        // The first count is just past the limit. The second is large enough to show that the
        // refusal comes on the way down, not after the whole nest has been read. As the levels are
        // never closed, getting the depth message also proves that the limit is noticed before the
        // end of the text.
        for (int levels : {Parser::MaxNestingDepth + 1, 100000}) {
            const ParseOutcome outcome =
                parseOutcome("QOV-raytracer 1.1\n" + nested(levels, open, ""));
            EXPECT_EQ(outcome.failure, Failure::Syntax) << open << levels;
            EXPECT_EQ(outcome.message, message) << open << levels;
        }
    }
}

}  // namespace

namespace {

std::vector<std::string> warningsOf(const std::string& body) {
    std::istringstream in("QOV-raytracer 1.1\n" + body);
    Tokenizer tokenizer(in, false);
    Parser parser(tokenizer, ".");
    parser.ParseScene();
    return parser.Warnings();
}

const std::string Hidden = ", so the objects inside it cannot be seen.";
// Built from Hidden, which must stay defined above it: strings at namespace scope are initialised
// in the order they are written.
const std::string ScaleOfZero = "this transform is singular (a scale of 0)" + Hidden;

struct WarningCase {
    const char* body;  // from line 2
    std::vector<std::string> warnings;
};

TEST(ParseTransforms, AFormThatHidesItsObjectsIsNamedOnceByLine) {
    // The rows (1, 2, 3), (4, 5, 6), (7, 8, 9) are dependent, since the first and third add up to
    // twice the second. In the nested case 1e-200 * 1e-200 is below the smallest double and
    // becomes 0, and the inner form is the one named. Inside scale(0, ...) the same pair stays
    // quiet because the outer form already hides the box. The last case has a tiny but nonzero
    // determinant, so small numbers alone must not warn.
    const WarningCase cases[] = {
        {"scale(0, sphere { })", {"Warning: line 2: " + ScaleOfZero}},
        {"\nscale(1, 0, 1, box { })", {"Warning: line 3: " + ScaleOfZero}},
        {"scale(1e-400, box { })", {"Warning: line 2: " + ScaleOfZero}},  // reads as 0
        {"transform((1, 2, 3, 0), (4, 5, 6, 0), (7, 8, 9, 0), (0, 0, 0, 1), box { })",
         {"Warning: line 2: this transform is singular (its matrix has determinant 0)" + Hidden}},
        {"transform((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 0), box { })",
         {"Warning: line 2: this transform is singular (its matrix has determinant 0)" + Hidden}},
        // 1e-50 is 0 as a float, as the axis is read.
        {"rotate(1e-50, 0, 0, 1, box { })",
         {"Warning: line 2: this transform is singular (a rotation about the axis (0, 0, 0))" +
          Hidden}},
        {"translate(1e999, 0, 0, box { })",
         {"Warning: line 2: this transform has numbers that are not finite" + Hidden}},
        // Each form is fine; together they underflow to a scale of 0.
        {"scale(1e-200,\n  scale(1e-200, box { }))",
         {"Warning: line 3: this transform, together with the transforms around it, has "
          "numbers too large or too small" +
          Hidden}},
        // Forms inside a hiding form are named only for their own fault.
        {"scale(0, {\n  scale(0, box { })\n  translate(1, 0, 0, box { })\n  scale(1e-200, "
         "scale(1e-200, box { })) })",
         {"Warning: line 2: " + ScaleOfZero, "Warning: line 3: " + ScaleOfZero}},
        {"scale(-1, 1, 1e-120, rotate(1, 1, 0, 0.5, transform((1, 0.5, 0, 0), (0, 1, 0, 0), "
         "(0, 0, 1, 0), (0, 0, 0.1, 1), translate(1, 2, 3, box { }))))",
         {}},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.body);
        // Whole lists are compared, so an extra, repeated or misplaced warning fails as well as a
        // missing one.
        EXPECT_EQ(warningsOf(c.body), c.warnings);
    }
}

TEST(ParseTransforms, AWarningChangesNothingInTheScene) {
    auto scene = parseBody("scale(2, 0, 2, sphere { })");
    ASSERT_EQ(scene->objects.size(), 1u);
    // The flattened sphere keeps its matrix with the 0 in it; the parser neither drops the object
    // nor adjusts the scale.
    EXPECT_EQ(scene->objects[0]->transform->world, scaling(2, 0, 2));
}

TEST(ParseGeometry, ConeSizesThatHideItOrAreNotUsedAsWrittenAreNamed) {
    const WarningCase cases[] = {
        {"cone { bottom_radius = -2;\n  top_radius = -0.5 }",
         {"Warning: line 2: this cone's bottom_radius is -2, a negative radius; its size 2 is "
          "used.",
          "Warning: line 3: this cone's top_radius is -0.5, a negative radius; its size 0.5 is "
          "used."}},
        {"cone {\n  bottom_radius = 0; }",
         {"Warning: line 2: both radii of this cone are 0, so it cannot be seen."}},
        {"cone { capped = false;\n  height = 0 }",
         {"Warning: line 3: this cone's height is 0, not above 0, so its side cannot be seen; "
          "turn the cone over with rotate instead."}},
        {"cone { height = -1.5 }",
         {"Warning: line 2: this cone's height is -1.5, not above 0, so its side cannot be "
          "seen; turn the cone over with rotate instead."}},
        {"cone { height = 2; bottom_radius = 0; top_radius = 1; } cone { height = -1; "
         "height = 1e-9; top_radius = -0; }",
         {}},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(warningsOf(c.body), c.warnings);
    }
}

}  // namespace
