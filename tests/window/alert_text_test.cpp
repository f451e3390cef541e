/*
 * Checks the text preparation for alerts and labels: a load error gets the scene's file name in
 * front unless it already contains it, and at signs are doubled for label drawing.
 */
#include "window/alert_text.h"

#include <gtest/gtest.h>

TEST(AlertText, ASceneLoadAlertNamesTheFileOnce) {
    EXPECT_EQ(sceneLoadAlert("/s/a.ray", "# x\n\n  ^\nLine 1: syntax error: y\n"),
              "The scene file '/s/a.ray' could not be loaded:\n\n# x\n\n  ^\nLine 1: syntax error: "
              "y\n");
    // A message that names the file already stays as it is.
    EXPECT_EQ(sceneLoadAlert("/s/a.ray", "Error: couldn't read scene file /s/a.ray"),
              "Error: couldn't read scene file /s/a.ray");
}

TEST(AlertText, LabelsDrawAtSignsAsThemselves) {
    struct Case {
        const char* text;
        const char* label;
    } cases[] = {
        {"", ""},        {"plain", "plain"}, {"@", "@@"},
        {"a@b", "a@@b"}, {"@@", "@@@@"},     {"# \"@->\"; W\n", "# \"@@->\"; W\n"},
    };
    // Each at sign is doubled on its own, so an existing pair becomes four and no pair counts as
    // already escaped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(literalLabel(c.text), c.label);
    }
}
