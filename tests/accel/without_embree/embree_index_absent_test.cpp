// The structure as a program built without Embree has it: refused, with a message that says
// why, wherever a scene asks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accel/embree_index.h"

TEST(EmbreeIndexAbsent, RefusesWithTheReason) {
    EXPECT_FALSE(EmbreeIndex::builtIn());
    const std::vector<SceneObject*> none;
    try {
        EmbreeIndex index(none, BoundingBox{});
        FAIL() << "built without Embree";
    } catch (const EmbreeUnavailable& refusal) {
        EXPECT_EQ(std::string(refusal.what()), "this program was built without it");
    }
}
