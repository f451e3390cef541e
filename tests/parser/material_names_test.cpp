// The names the scene file gives the objects' materials, kept beside the objects.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "parse_helpers.h"

namespace {

TEST(MaterialNames, EachObjectGoesByTheNameOfTheMaterialItGot) {
    const auto scene = parseBody(
        "sphere { }\n"                                           // 0: the default material
        "material = { diffuse = (1, 0, 0); name red; }\n"
        "sphere { }\n"                                           // 1: inherits red
        "sphere { material = { specular = (1, 1, 1); } }\n"      // 2: built on red, changed
        "sphere { material = { } }\n"                            // 3: a plain copy of red
        "sphere { material = { name copy; } }\n"                 // 4: a copy of red, named
        "box { material = { diffuse = (0, 0, 1); name blue; } }\n"  // 5
        "box { material = red; }\n"                              // 6: by reference
        "box { material = later; }\n"                            // 7: defined by this use
        "{ material = blue; square { } translate(1, 0, 0, cone { }) }\n"  // 8, 9
        "cylinder { material = { name gone; } material = { diffuse = (0, 1, 0); } }\n"  // 10
        "material = { ambient = (0.1, 0.1, 0.1); }\n"
        "sphere { }\n"                                           // 11: red changed: no name
        "trimesh { material = blue; points = ((0, 0, 0), (1, 0, 0), (0, 1, 0));\n"
        "          faces = ((0, 1, 2)); }\n");                   // 12: the face, 13: the mesh
    const std::optional<std::string> none;
    const std::optional<std::string> expected[] = {
        none,   "red",  none,   "red",  "copy", "blue", "red",
        "later", "blue", "blue", none,  none,   none,   "blue"};
    ASSERT_EQ(scene->objects.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        const std::string* name = scene->materialNames.find(k);
        EXPECT_EQ(name ? std::optional<std::string>(*name) : none, expected[k]);
    }
}

}  // namespace
