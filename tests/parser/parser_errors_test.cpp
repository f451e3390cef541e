// Every error message of the scene language, each from a small scene text.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "parse_helpers.h"
#include "parser/keyword_hint.h"
#include "parser/trimesh_parser.h"

namespace {

// Feeds small scene texts to parseOutcome and compares how each parse ended with what a table row
// expects. The first tables put a valid head before their text and check the kind of exception and
// its exact message; the head table supplies whole files instead. The later ones check the printed
// report: the quoted source line, the caret under the offending place, the counts of a mesh and
// the keyword suggestion. Each table pairs a plain struct with an empty fixture, one parameterised
// test body and one or more instantiations, so a new case is usually just a new row. The last
// tests call EditDistance and FaceIndex directly, at limits that are awkward to reach through a
// scene text.
struct ErrorCase {
    std::string text;  // statements after a valid file head
    Failure failure;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ErrorCase. Without it a failing row would be shown as the raw bytes of the struct instead of the
// scene text that caused it.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.text; }

// Holds no state; it gives the rows a suite name. Several instantiations share it, so each needs
// its own prefix (TopLevel, Camera and so on), and every row of them runs through the one test
// body below.
class ParserErrors : public testing::TestWithParam<ErrorCase> {};

// "<cwd>" in an expected message stands for the working folder, against which the scene's
// folder "." resolves.
TEST_P(ParserErrors, EndsWithTheExpectedException) {
    const ParseOutcome outcome = parseOutcome("QOV-raytracer 1.1\n" + GetParam().text);
    std::string expected = GetParam().message;
    // The folder is known only at run time, so the rows carry a placeholder, which is five
    // characters long. Just the first occurrence is replaced, so a row may hold it once; a message
    // without it is compared as it stands.
    if (const std::size_t at = expected.find("<cwd>"); at != std::string::npos) {
        expected.replace(at, 5, std::filesystem::current_path().string());
    }
    EXPECT_EQ(outcome.failure, GetParam().failure);
    EXPECT_EQ(outcome.message, expected);
}

// Short names for the table rows. Plain covers both exceptions that parseOutcome maps to
// Failure::Parser, the one with a place and the one without, so these rows do not tell them apart;
// MeshErrorPlaces does.
constexpr Failure Syntax = Failure::Syntax;
constexpr Failure Plain = Failure::Parser;

// Three points, so a face may use the indices 0 to 2 and a list of normals or materials needs
// three entries. It ends with its own semicolon, so a row can append the next attribute directly.
// MeshErrorPlaces counts its 35 characters in the expected columns, so a change of length here
// moves those carets.
const std::string Triangle = "points = ((0,0,0),(1,0,0),(0,1,0));";

// A known keyword in the wrong place, such as color, gets the same message as a word that starts
// no statement. In the last row the first semicolon ends the attribute and the second is then
// refused where an attribute should start, so empty statements are not allowed inside a camera.
INSTANTIATE_TEST_SUITE_P(
    TopLevel, ParserErrors,
    testing::Values(
        ErrorCase{"light { }", Syntax, "Expected: geometry, camera, or light information"},
        ErrorCase{"( sphere {} )", Syntax, "Expected: geometry, camera, or light information"},
        ErrorCase{"color = (1,1,1)", Syntax, "Expected: geometry, camera, or light information"},
        ErrorCase{"camera { fov = 30;; }", Syntax, "Expected: camera attribute"}));

// viewdir and updir have to come as a pair: either one alone is refused by naming the other. A
// vector that is too short fails at its closing paren, where the next comma was due; quaternian
// does so after three numbers because it wants a fourth. A camera cut off by the end of the input
// is reported as lacking an attribute, not a brace.
INSTANTIATE_TEST_SUITE_P(
    Camera, ParserErrors,
    testing::Values(
        ErrorCase{"camera { color = (1,1,1) }", Syntax, "Expected: camera attribute"},
        ErrorCase{"camera { position = (1,2,3); look_at = (1,2,3) }", Syntax,
                  "Expected: cannot look at position of the camera"},
        // Without a position, look_at aims from the current eye, here the default origin.
        ErrorCase{"camera { look_at = (0,0,0) }", Syntax,
                  "Expected: cannot look at position of the camera"},
        ErrorCase{"camera { viewdir = (0,0,-1) }", Syntax, "Expected: 'updir'"},
        ErrorCase{"camera { updir = (0,1,0) }", Syntax, "Expected: 'viewdir'"},
        ErrorCase{"camera { fov = true }", Syntax, "Scalar expected, true found instead!"},
        ErrorCase{"camera { position = (1,2) }", Syntax,
                  "Comma expected, Right paren found instead!"},
        ErrorCase{"camera { position (1,2,3) }", Syntax,
                  "Equals expected, Left paren found instead!"},
        ErrorCase{"camera { quaternian = (1,2,3) }", Syntax,
                  "Comma expected, Right paren found instead!"},
        ErrorCase{"camera { fov = 30 ", Syntax, "Expected: camera attribute"}));

// Cameras that could not see: refused, since they would give one flat colour or no picture.
const std::string Parallel = "the view direction is parallel to updir; give another updir";

// Neither length nor sign hides a parallel pair: (0,2,0) against (0,-1,0) is refused, and so is
// looking from (0,5,0) to the origin, a direction of (0,-5,0), with updir (0,1,0). Both ends of
// the fov range are excluded, so 0 and 180 fail themselves. 1e999 is too large for a double and
// arrives as infinity. The last two rows fix the order of the checks: a missing updir is reported
// before a zero viewdir, and a look_at equal to the position before an updir that could be tested
// against it.
INSTANTIATE_TEST_SUITE_P(
    BlindCamera, ParserErrors,
    testing::Values(
        ErrorCase{"camera { viewdir = (0,0,0); updir = (0,1,0) }", Syntax,
                  "viewdir is (0, 0, 0), which points nowhere; give another viewdir"},
        ErrorCase{"camera { viewdir = (0,0,-1); updir = (0,0,0) }", Syntax,
                  "updir is (0, 0, 0), which points nowhere; give another updir"},
        ErrorCase{"camera { position = (0,0,5); look_at = (0,0,0); updir = (0,0,0) }", Syntax,
                  "updir is (0, 0, 0), which points nowhere; give another updir"},
        ErrorCase{"camera { viewdir = (0,2,0); updir = (0,-1,0) }", Syntax, Parallel},
        // Decimals meant to be parallel: their cross product is not exactly zero.
        ErrorCase{"camera { viewdir = (0.1,0.2,0.3); updir = (0.3,0.6,0.9) }", Syntax, Parallel},
        ErrorCase{"camera { position = (0,5,0); look_at = (0,0,0); updir = (0,1,0) }", Syntax,
                  Parallel},
        ErrorCase{"camera { viewdir = (1e999,0,0); updir = (0,1,0) }", Syntax,
                  "the viewdir (inf, 0, 0) is not finite; give finite numbers"},
        ErrorCase{"camera { position = (0,-1e999,0) }", Syntax,
                  "the position (0, -inf, 0) is not finite; give finite numbers"},
        ErrorCase{"camera { fov = 0 }", Syntax,
                  "fov is 0 degrees, but it must be above 0 and below 180; give another fov"},
        ErrorCase{"camera { fov = -30 }", Syntax,
                  "fov is -30 degrees, but it must be above 0 and below 180; give another fov"},
        ErrorCase{"camera { fov = 180 }", Syntax,
                  "fov is 180 degrees, but it must be above 0 and below 180; give another fov"},
        ErrorCase{"camera { aspectratio = 0 }", Syntax,
                  "aspectratio is 0, but it must be a finite number above 0; give another "
                  "aspectratio"},
        ErrorCase{"camera { aspectratio = -1.5 }", Syntax,
                  "aspectratio is -1.5, but it must be a finite number above 0; give another "
                  "aspectratio"},
        // The earlier rules come first.
        ErrorCase{"camera { viewdir = (0,0,0) }", Syntax, "Expected: 'updir'"},
        ErrorCase{"camera { position = (1,1,1); look_at = (1,1,1); updir = (1,1,1) }", Syntax,
                  "Expected: cannot look at position of the camera"}));

// An empty point_light lacks both attributes and names 'color', so that one is checked first. The
// spelling colour sets the same attribute as color: the pair counts as a repeat, reported under
// 'color'. Rows without semicolons between attributes reach the repeat check, so the separator is
// optional here. An ambient light reads exactly one color and then wants its closing brace, which
// is why a second color there gives the brace message and not the one for repeats.
INSTANTIATE_TEST_SUITE_P(
    Lights, ParserErrors,
    testing::Values(
        ErrorCase{"point_light { position = (0,0,0) }", Syntax, "Expected: 'color'"},
        ErrorCase{"point_light { color = (1,1,1) }", Syntax, "Expected: 'position'"},
        ErrorCase{"point_light { }", Syntax, "Expected: 'color'"},
        ErrorCase{"point_light { position = (0,0,0) position = (1,1,1) }", Syntax,
                  "Repeated 'position' attribute"},
        ErrorCase{"point_light { color = (1,1,1) colour = (1,1,1) }", Syntax,
                  "Repeated 'color' attribute"},
        ErrorCase{"point_light { direction = (0,0,1) }", Syntax,
                  "expecting 'position' or 'color' attribute, or 'constant_attenuation_coeff', "
                  "'linear_attenuation_coeff', or 'quadratic_attenuation_coeff'"},
        ErrorCase{"directional_light { direction = (0,0,-1) }", Syntax, "Expected: 'color'"},
        ErrorCase{"directional_light { color = (1,1,1) }", Syntax, "Expected: 'direction'"},
        ErrorCase{"directional_light { color = (1,1,1) color = (1,1,1) }", Syntax,
                  "Repeated 'color' attribute"},
        ErrorCase{"directional_light { direction = (1,1,1) direction = (1,1,1) }", Syntax,
                  "Repeated 'direction' attribute"},
        ErrorCase{"directional_light { position = (1,1,1) }", Syntax,
                  "expecting 'color' or 'direction' attribute"},
        ErrorCase{"ambient_light { }", Syntax, "Expected color attribute"},
        ErrorCase{"ambient_light { position = (1,1,1) }", Syntax, "Expected color attribute"},
        ErrorCase{"ambient_light { color = (1,1,1); color = (1,1,1) }", Syntax,
                  "Right brace expected, color found instead!"}));

// The transforms differ in how many values must come before the object. rotate takes a fourth
// number after the axis, so sphere in that place gives 'Scalar expected'; transform takes four
// rows, so after three it still wants a left paren. A group in braces refuses a semicolon after an
// object. The capped attribute takes a boolean word, and the number 1 does not stand in for it.
INSTANTIATE_TEST_SUITE_P(
    Geometry, ParserErrors,
    testing::Values(
        ErrorCase{"translate(1,2,3, material = { })", Syntax, "Expected: transformable element"},
        ErrorCase{"scale(2, point_light { })", Syntax, "Expected: transformable element"},
        ErrorCase{"{ camera { } }", Syntax, "Expected: '}' or geometry"},
        ErrorCase{"{ sphere { }; }", Syntax, "Expected: '}' or geometry"},
        ErrorCase{"sphere { capped = true }", Syntax, "Expected: sphere attributes"},
        ErrorCase{"box { height = 1 }", Syntax, "Expected: box attributes"},
        ErrorCase{"square { ; }", Syntax, "Expected: square attributes"},
        ErrorCase{"cylinder { capped = false }", Syntax, "Expected: cylinder attributes"},
        ErrorCase{"cone { radius = 1 }", Syntax, "Expected: cone attributes"},
        ErrorCase{"cone { capped = 1 }", Syntax, "Expected boolean"},
        ErrorCase{"sphere { name = 5 }", Syntax, "Identifier expected, Scalar found instead!"},
        // Two numbers make the three-number form, which then lacks its third number.
        ErrorCase{"scale(1, 2, sphere { })", Syntax, "Scalar expected, sphere found instead!"},
        ErrorCase{"scale(1, 2 sphere { })", Syntax, "Comma expected, sphere found instead!"},
        ErrorCase{"translate(1,2,3, sphere { }", Syntax,
                  "Right paren expected, EOF found instead!"},
        ErrorCase{"rotate(1,0,0, sphere { })", Syntax, "Scalar expected, sphere found instead!"},
        ErrorCase{"transform((1,0,0,0),(0,1,0,0),(0,0,1,0), sphere { })", Syntax,
                  "Left paren expected, sphere found instead!"}));

// Rows marked Syntax fail while the block is being read; rows marked Plain read well and fail when
// faces or counts are compared with the points. A polygon is split into a fan from its first
// vertex: (0,1,2,3.5) gives (0,1,2), which is good, and (0,2,3.5), where 3.5 truncates to 3 and
// only 0 to 2 exist. Likewise (2.9,1,0) counts as (2,1,0) and passes. Messages print the numbers
// as read, to six significant digits, hence 2.14748e+09 for 2147483648. Two materials or one
// normal do not match three points, even with no faces.
INSTANTIATE_TEST_SUITE_P(
    Meshes, ParserErrors,
    testing::Values(
        ErrorCase{"trimesh { capped = true }", Syntax, "Expected: trimesh attributes"},
        ErrorCase{"polymesh { height = 1 }", Syntax, "Expected: trimesh attributes"},
        ErrorCase{"trimesh { faces = ((0,1)); }", Syntax, "Faces must have at least 3 vertices."},
        ErrorCase{"trimesh { gennormals }", Syntax,
                  "Semicolon expected, Right brace found instead!"},
        ErrorCase{"trimesh { gennormals = true; }", Syntax,
                  "Semicolon expected, Equals found instead!"},
        ErrorCase{"trimesh { points = ((0,0,0)) }", Syntax,
                  "Semicolon expected, Right brace found instead!"},
        ErrorCase{"trimesh { points = ((0,0,0) (1,1,1)); }", Syntax,
                  "Comma expected, Left paren found instead!"},
        ErrorCase{"trimesh { faces = ((0,1,2) }", Syntax,
                  "Comma expected, Right brace found instead!"},
        ErrorCase{"trimesh { " + Triangle + " faces = ((0,1,3)); }", Plain,
                  "Bad face in trimesh: (0, 1, 3)"},
        ErrorCase{"trimesh { " + Triangle + " faces = ((0,1,-1)); }", Plain,
                  "Bad face in trimesh: (0, 1, -1)"},
        // The later triangle of a fan names the offending values as written.
        ErrorCase{"trimesh { " + Triangle + " faces = ((0,1,2,3.5)); }", Plain,
                  "Bad face in trimesh: (0, 2, 3.5)"},
        // Indices no int can hold are refused the same way, never converted.
        ErrorCase{"trimesh { " + Triangle + " faces = ((0,1,2147483648)); }", Plain,
                  "Bad face in trimesh: (0, 1, 2.14748e+09)"},
        ErrorCase{"trimesh { " + Triangle + " faces = ((0,1,-4294967298)); }", Plain,
                  "Bad face in trimesh: (0, 1, -4.29497e+09)"},
        ErrorCase{"trimesh { " + Triangle + " faces = ((1e300,1,2)); }", Plain,
                  "Bad face in trimesh: (1e+300, 1, 2)"},
        ErrorCase{"trimesh { " + Triangle + " faces = ((0,1e999,2)); }", Plain,
                  "Bad face in trimesh: (0, inf, 2)"},
        // The first bad triangle is named, with its own numbers as written, among
        // good ones written with fractions or -0.
        ErrorCase{"trimesh { " + Triangle + " faces = ((2.9,1,0),(-0,1,2),(0,1,3),(0.5,1,3)); }",
                  Plain, "Bad face in trimesh: (0, 1, 3)"},
        ErrorCase{"trimesh { " + Triangle + " faces = ((2.9,1,0),(-0,1,3)); }", Plain,
                  "Bad face in trimesh: (-0, 1, 3)"},
        ErrorCase{"trimesh { " + Triangle + " faces = ((0,1,2),(0.5,1.5,2.5,3)); }", Plain,
                  "Bad face in trimesh: (0.5, 2.5, 3)"},
        ErrorCase{"trimesh { " + Triangle + " materials = ({ }, { }); }", Plain,
                  "Bad Trimesh: Wrong number of materials."},
        ErrorCase{"trimesh { " + Triangle + " normals = ((0,0,1)); }", Plain,
                  "Bad Trimesh: Wrong number of normals."}));

// Material names share one space across the whole scene, so a sphere and a box cannot both define
// "a b". The name attribute takes no equals sign but does need its semicolon. The two rows for
// missing.png quote the path differently, with and without "./", yet both give the same resolved
// place after it. In the long row the quoted name shrinks to 99 + 3 + 98 = 200 characters, while
// the resolved path keeps all 250 letters.
INSTANTIATE_TEST_SUITE_P(
    Materials, ParserErrors,
    testing::Values(
        ErrorCase{"material = 5", Syntax, "Left brace expected, Scalar found instead!"},
        ErrorCase{"material { }", Syntax, "Equals expected, Left brace found instead!"},
        ErrorCase{"material = { colour = (1,1,1) }", Syntax, "Expected: material attribute"},
        ErrorCase{"material = { diffuse = (1,1,1) ", Syntax, "Expected: material attribute"},
        ErrorCase{"material = { name = x; }", Syntax, "Identifier expected, Equals found instead!"},
        ErrorCase{"material = { name x }", Syntax,
                  "Semicolon expected, Right brace found instead!"},
        ErrorCase{"material = { name a; } material = { name a; }", Syntax,
                  "Redefinition of material 'a'."},
        ErrorCase{"sphere { material = { name \"a b\"; } } box { material = { name \"a b\"; } }",
                  Syntax, "Redefinition of material 'a b'."},
        // A reference to an unknown name defines it as the default material.
        ErrorCase{"material = a; material = { name a; }", Syntax, "Redefinition of material 'a'."},
        ErrorCase{"material = { diffuse = map \"x.png\" }", Syntax,
                  "Left paren expected, Identifier found instead!"},
        // An unquoted file name with a dot ends at the dot.
        ErrorCase{"material = { diffuse = map(x.png) }", Syntax,
                  "Right paren expected, Scalar found instead!"},
        ErrorCase{"material = { diffuse = map() }", Syntax,
                  "Identifier expected, Right paren found instead!"},
        ErrorCase{"material = { shininess = (1,1,1) }", Syntax,
                  "Scalar expected, Left paren found instead!"},
        // Reported at the file name, as syntax errors are (Failure::TextureMap is not reached).
        ErrorCase{"sphere { material = { diffuse = map(\"missing.png\") } }", Syntax,
                  "Unable to load texture map './missing.png'. No file was found at "
                  "'<cwd>/missing.png'."},
        ErrorCase{"material = { index = map(\"missing.png\") }", Syntax,
                  "Unable to load texture map 'missing.png'. No file was found at "
                  "'<cwd>/missing.png'."},
        // A long name is quoted by its two ends.
        ErrorCase{"material = { index = map(\"" + std::string(250, 'm') + "\") }", Syntax,
                  "Unable to load texture map '" + std::string(99, 'm') + "..." +
                      std::string(98, 'm') + "'. No file was found at '<cwd>/" +
                      std::string(250, 'm') + "'."}));

// Separate from ErrorCase because that test puts a valid head before the text, and here the head
// itself is what varies.
struct HeadCase {
    std::string text;  // the whole file
    Failure failure;
    std::string message;
};

// Prints the whole file text, so the row for an empty file shows up as nothing at all.
void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.text; }

class FileHeadErrors : public testing::TestWithParam<HeadCase> {};

// The text goes in untouched and the message is compared without any placeholder being filled in.
TEST_P(FileHeadErrors, EndsWithTheExpectedException) {
    const ParseOutcome outcome = parseOutcome(GetParam().text);
    EXPECT_EQ(outcome.failure, GetParam().failure);
    EXPECT_EQ(outcome.message, GetParam().message);
}

// The head word is matched with its case: in lower case it is an ordinary identifier, so that row
// stops before its version 1.0 is looked at. Version 1.1 itself is accepted, as the last row shows
// by getting past it. An unclosed comment is an error even after a complete sphere, and is
// reported with the line where it opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileHeadErrors,
    testing::Values(
        HeadCase{"", Syntax, "QOV-raytracer expected, EOF found instead!"},
        HeadCase{"sphere { }", Syntax, "QOV-raytracer expected, sphere found instead!"},
        HeadCase{"qov-raytracer 1.0", Syntax, "QOV-raytracer expected, Identifier found instead!"},
        HeadCase{"QOV-raytracer sphere { }", Syntax, "Scalar expected, sphere found instead!"},
        HeadCase{"QOV-raytracer 1.2", Plain,
                 "QOV-raytracer version number 1.2 too high; only able to parser v1.1 and below."},
        // Just above 1.1, and printed as 1.1 with six significant digits.
        HeadCase{"QOV-raytracer 1.1000001", Plain,
                 "QOV-raytracer version number 1.1 too high; only able to parser v1.1 and below."},
        HeadCase{"QOV-raytracer 1.1 sphere { } /* open", Syntax,
                 "Unterminated comment in line 1"}));

// That the color is missing can be known only once the block closes, so the closing brace is the
// place to report.
TEST(ParserErrorReport, CaretPointsAtTheBraceOfAnIncompleteLight) {
    const ParseOutcome outcome = parseOutcome(
        "QOV-raytracer 1.1\n"
        "point_light {\n"
        "    position = (0, 0, 0);\n"
        "  }\n");
    // Layout shared by the reports with a source line: "# " and the line, an empty line, the
    // caret, then the message. The caret is preceded by the two characters of "# " plus the
    // columns left of the token: the brace is in column 3, so 2 + 2 = 4 blanks.
    EXPECT_EQ(outcome.formattedText,
              "#   }\n"
              "\n"
              "    ^\n"
              "Line 4: syntax error: Expected: 'color'\n");
}

TEST(ParserErrorReport, ABlindCameraIsReportedAtItsClosingBrace) {
    const ParseOutcome outcome = parseOutcome(
        "QOV-raytracer 1.1\n"
        "camera {\n"
        "    position = (0, 4, 0); look_at = (0, 0, 0);\n"
        "    updir = (0, 1, 0);\n"
        "}\n");
    EXPECT_EQ(outcome.formattedText,
              "# }\n"
              "\n"
              "  ^\n"
              "Line 5: syntax error: the view direction is parallel to updir; give another "
              "updir\n");
}

// The report names the second keyword, before its value is read.
TEST(ParserErrorReport, CaretPointsAtARepeatedAttribute) {
    const ParseOutcome outcome = parseOutcome(
        "QOV-raytracer 1.1\n"
        "directional_light {\n"
        "    color = (1, 1, 1);\n"
        "    colour = (1, 1,\n"
        "              1);\n"
        "  }\n");
    EXPECT_EQ(outcome.formattedText,
              "#     colour = (1, 1,\n"
              "\n"
              "      ^\n"
              "Line 4: syntax error: Repeated 'color' attribute\n");
}

// Reports whose source line needs care: the end of the input, tabs, bytes that are not text.
struct ReportCase {
    // A label for failure output only; the check does not use it.
    const char* name;
    std::string text;  // the whole file
    std::string report;
};

// Prints the label and not the text, since some texts hold a NUL, an escape code or tabs that
// would garble the test output.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class ParserErrorReports : public testing::TestWithParam<ReportCase> {};

// The kind of failure needs no check of its own: a text that parses leaves formattedText empty,
// and no row expects an empty report.
TEST_P(ParserErrorReports, ShowTheLineAndACaretThatLinesUp) {
    EXPECT_EQ(parseOutcome(GetParam().text).formattedText, GetParam().report);
}

// Blanks before the caret are 2 for "# " plus the printed width left of the place. "camera { fov =
// 30" is 17 wide, so the end of input is at 19. With tabs, camera starts at 8, fov at 24, the
// equals sign at 32 and x at 34, which gives 36. A byte shown as \x00 is marked at its first
// character, 2 + 16 = 18. A byte-order mark and a carriage return are neither printed nor counted.
// Without any token there is no line to quote, so only the message remains. The NUL is appended
// separately because a C string would end there.
INSTANTIATE_TEST_SUITE_P(
    Places, ParserErrorReports,
    testing::Values(
        // At the end of the input the report names the last token's line, whatever blanks
        // and comments follow, and puts the caret just past that token.
        ReportCase{"end of input", "QOV-raytracer 1.1\ncamera { fov = 30\n// more\n\n",
                   "# camera { fov = 30\n\n" + std::string(19, ' ') +
                       "^ end of file\n"
                       "Line 2: syntax error: Expected: camera attribute\n"},
        ReportCase{"end of input after a string", "QOV-raytracer 1.1\nsphere { name = \"a b\"",
                   "# sphere { name = \"a b\"\n\n" + std::string(23, ' ') +
                       "^ end of file\n"
                       "Line 2: syntax error: Expected: sphere attributes\n"},
        ReportCase{"empty file", "",
                   "Line 1: syntax error: QOV-raytracer expected, EOF found instead!\n"},
        ReportCase{"only comments", "// a\n/* b */\n",
                   "Line 1: syntax error: QOV-raytracer expected, EOF found instead!\n"},
        // Tabs are expanded to stops every 8 columns, and the caret counts the same columns.
        ReportCase{"tabs", "QOV-raytracer 1.1\n\tcamera {\tfov\t= x; }\n",
                   "#         camera {        fov     = x; }\n\n" + std::string(36, ' ') +
                       "^\n"
                       "Line 2: syntax error: Scalar expected, Identifier found instead!\n"},
        ReportCase{"NUL and escape codes",
                   std::string("QOV-raytracer 1.1\ncamera { fov = 1") + '\0' + "; \x1B[2J }\n",
                   "# camera { fov = 1\\x00; \\x1B[2J }\n\n" + std::string(18, ' ') +
                       "^\n"
                       "Line 2: syntax error: unexpected character: '\\x00'\n"},
        ReportCase{"byte-order mark", "\xEF\xBB\xBFQOV-raytracer 1.1 $",
                   "# QOV-raytracer 1.1 $\n\n" + std::string(20, ' ') +
                       "^\n"
                       "Line 1: syntax error: unexpected character: '$'\n"},
        ReportCase{"Windows line ends", "QOV-raytracer 1.1\r\ncamera { fov = x; }\r\n",
                   "# camera { fov = x; }\n\n" + std::string(17, ' ') +
                       "^\n"
                       "Line 2: syntax error: Scalar expected, Identifier found instead!\n"}));

// A mesh error found at the block's end shows the place it concerns as a syntax error shows
// its token: the face's "(", or the first list of normals or materials; then the counts.
struct MeshPlaceCase {
    const char* name;
    std::string text;  // statements after a valid file head (line 1)
    std::string message;
    std::string report;
    int line;
    // Tied to the caret in the report: with no tabs in these rows it has column + 1 blanks before
    // it, two for "# " less one because columns start at 1. Column 21 gives 22. Change the text of
    // a row and both numbers have to move together.
    int column;  // from 1
};

// Prints the label, which keeps the multi-line mesh texts out of the test names' listing.
void PrintTo(const MeshPlaceCase& c, std::ostream* out) { *out << c.name; }

class MeshErrorPlaces : public testing::TestWithParam<MeshPlaceCase> {};

// Checks the place twice, as numbers and as drawn in the report, so the two cannot drift apart
// unnoticed.
TEST_P(MeshErrorPlaces, NameTheLineTheColumnAndTheCounts) {
    const ParseOutcome outcome = parseOutcome("QOV-raytracer 1.1\n" + GetParam().text);
    EXPECT_EQ(outcome.failure, Failure::Parser);
    EXPECT_EQ(outcome.message, GetParam().message);
    // A mesh error without a place would still pass the two checks above, but parseOutcome would
    // leave its report empty and its line and column at 0. This check and the next two are what
    // require the placed exception.
    EXPECT_EQ(outcome.formattedText, GetParam().report);
    EXPECT_EQ(outcome.line, GetParam().line);
    EXPECT_EQ(outcome.column, GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, MeshErrorPlaces,
    testing::Values(
        MeshPlaceCase{"four points",
                      "trimesh { points = ((0,0,0),(1,0,0),(0,1,0),(1,1,0));\n"
                      "  faces = ((0,1,2), (2, 3, 4)); }\n",
                      "Bad face in trimesh: (2, 3, 4)",
                      "#   faces = ((0,1,2), (2, 3, 4)); }\n\n" + std::string(22, ' ') +
                          "^\nLine 3: the mesh has 4 points, numbered from 0 to 3.\n",
                      3, 21},
        // A polygon's later triangle points at the polygon.
        MeshPlaceCase{"polygon", "trimesh { " + Triangle + " faces = ((0,1,2,3.5)); }",
                      "Bad face in trimesh: (0, 2, 3.5)",
                      "# trimesh { " + Triangle + " faces = ((0,1,2,3.5)); }\n\n" +
                          std::string(57, ' ') +
                          "^\nLine 2: the mesh has 3 points, numbered from 0 to 2.\n",
                      2, 56},
        MeshPlaceCase{"one point", "trimesh { points = ((0,0,0)); faces = ((0,0,1)); }",
                      "Bad face in trimesh: (0, 0, 1)",
                      "# trimesh { points = ((0,0,0)); faces = ((0,0,1)); }\n\n" +
                          std::string(41, ' ') + "^\nLine 2: the mesh has 1 point, numbered 0.\n",
                      2, 40},
        MeshPlaceCase{"no points", "trimesh { faces = ((0,1,2)); }",
                      "Bad face in trimesh: (0, 1, 2)",
                      "# trimesh { faces = ((0,1,2)); }\n\n" + std::string(21, ' ') +
                          "^\nLine 2: the mesh has no points.\n",
                      2, 20},
        // The face's numbers run on to the next line: its "(" still names it.
        MeshPlaceCase{"face over two lines", "trimesh { faces = ((0,\n  1, 2)); }",
                      "Bad face in trimesh: (0, 1, 2)",
                      "# trimesh { faces = ((0,\n\n" + std::string(21, ' ') +
                          "^\nLine 2: the mesh has no points.\n",
                      2, 20},
        // Faces before the points: the first face is sound once they are read.
        MeshPlaceCase{"faces before points",
                      "trimesh { faces = ((0,1,2), (0,2,3));\n  " + Triangle + " }",
                      "Bad face in trimesh: (0, 2, 3)",
                      "# trimesh { faces = ((0,1,2), (0,2,3));\n\n" + std::string(30, ' ') +
                          "^\nLine 2: the mesh has 3 points, numbered from 0 to 2.\n",
                      2, 29},
        MeshPlaceCase{"normals", "trimesh { " + Triangle + "\n  normals = ((0,0,1)); }",
                      "Bad Trimesh: Wrong number of normals.",
                      "#   normals = ((0,0,1)); }\n\n    ^\n"
                      "Line 3: the mesh has 3 points and 1 normal.\n",
                      3, 3},
        // Lists add up; the first one is named.
        MeshPlaceCase{"materials",
                      "trimesh { " + Triangle + "\nmaterials = ({ });\n" + "materials = ({ }); }",
                      "Bad Trimesh: Wrong number of materials.",
                      "# materials = ({ });\n\n  ^\n"
                      "Line 3: the mesh has 3 points and 2 materials.\n",
                      3, 1}));

// Where a keyword was expected and a word stands within two edits of one, the report adds a
// line that names the keyword. The first is taken among equally near ones.
struct HintCase {
    std::string text;  // statements after a valid file head
    std::string hint;  // the line after the message; empty for none
};

// The text alone identifies a row, as each is a single short statement.
void PrintTo(const HintCase& c, std::ostream* out) { *out << c.text; }

class KeywordHints : public testing::TestWithParam<HintCase> {};

// Pins down the suggestion and its position in the report, not the wording of the message before
// it.
TEST_P(KeywordHints, FollowTheMessage) {
    const ParseOutcome outcome = parseOutcome("QOV-raytracer 1.1\n" + GetParam().text);
    // Stops here on any other outcome, because the lines below rely on the layout of a syntax
    // error report.
    ASSERT_EQ(outcome.failure, Failure::Syntax);
    // Built from the message the parse itself returned, so rewording a message does not break
    // these rows.
    const std::string messageLine = "syntax error: " + outcome.message + "\n";
    // With no hint expected, the report must end right at the message line, so any added
    // suggestion fails the row. Otherwise the hint has to be the very next line and the last one.
    if (GetParam().hint.empty()) {
        EXPECT_TRUE(outcome.formattedText.ends_with(messageLine)) << outcome.formattedText;
    } else {
        EXPECT_TRUE(outcome.formattedText.ends_with(messageLine + GetParam().hint + "\n"))
            << outcome.formattedText;
    }
}

// The limit of two edits shows in the pair dfuse and dfse: the first lacks i and f and is matched
// to diffuse, the second also lacks u, three edits, and gets nothing. Swapped neighbours count as
// one edit, as in heigth or ture. Matching respects case, so Sphere is one edit away from sphere.
// The word x is two edits from box but has just one character, so it is left alone, whereas bx is
// one edit away and is matched. fv is close to fov, yet a number was expected there, so no keyword
// is offered.
INSTANTIATE_TEST_SUITE_P(
    Words, KeywordHints,
    testing::Values(
        HintCase{"pointlight { }", "Did you mean 'point_light'?"},
        HintCase{"sphre { }", "Did you mean 'sphere'?"},
        HintCase{"Sphere { }", "Did you mean 'sphere'?"},
        HintCase{"\"sphere\" { }", "Did you mean 'sphere'?"},  // a quoted keyword
        HintCase{"tranlate(1, 2, 3, sphere { })", "Did you mean 'translate'?"},
        HintCase{"tarnslate(1, 2, 3, sphere { })", "Did you mean 'translate'?"},  // a swap
        HintCase{"scale(2, spher { })", "Did you mean 'sphere'?"},
        HintCase{"{ bx { } }", "Did you mean 'box'?"},
        HintCase{"sphere { material = { difuse = (1, 0, 0); } }", "Did you mean 'diffuse'?"},
        HintCase{"cone { heigth = 2; }", "Did you mean 'height'?"},
        HintCase{"cone { capped = ture; }", "Did you mean 'true'?"},
        HintCase{"trimesh { pionts = ((0, 0, 0)); }", "Did you mean 'points'?"},
        HintCase{"camera { aspectrato = 1; }", "Did you mean 'aspectratio'?"},
        HintCase{"point_light { positon = (0, 0, 0); }", "Did you mean 'position'?"},
        HintCase{"directional_light { direktion = (0, 0, 1); }", "Did you mean 'direction'?"},
        // "color" and "colour" are one edit away: the first in the table.
        HintCase{"ambient_light { colur = (1, 1, 1); }", "Did you mean 'color'?"},
        // No keyword near enough, or fewer characters than edits.
        HintCase{"banana { }", ""}, HintCase{"x { }", ""},
        HintCase{"sphere { material = { dfuse = (1, 0, 0); } }", "Did you mean 'diffuse'?"},
        HintCase{"sphere { material = { dfse = (1, 0, 0); } }", ""},
        // A keyword in the wrong place, or a word where no keyword was expected.
        HintCase{"sphere { diffuse = (1, 0, 0); }", ""}, HintCase{"camera { fov = fv; }", ""},
        HintCase{"material = { diffuse = map \"mpa\" }", ""}));

// Needs its own test because KeywordHints puts a correct head before each text. It shows that the
// head word can be suggested like the other keywords.
TEST(ParserErrorReport, AMisspeltHeaderIsNamed) {
    const ParseOutcome outcome = parseOutcome("QOV-raytrace 1.1\n");
    EXPECT_EQ(outcome.message, "QOV-raytracer expected, Identifier found instead!");
    EXPECT_TRUE(outcome.formattedText.ends_with("Did you mean 'QOV-raytracer'?\n"))
        << outcome.formattedText;
}

// Fixes the rules of the distance itself: insertions, deletions, replacements and swaps of
// neighbours cost one each.
TEST(KeywordHint, EditDistanceCountsEachEditOnce) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    };
    // A swap makes ab and ba differ by 1, and abcd and badc by 2, one for each swapped pair. The
    // pair ca and abc gives 3, not 2: swapping to ac and then putting b between the swapped
    // letters would edit the same pair twice, which is not allowed.
    for (const Case& c :
         {Case{"", "", 0}, Case{"box", "box", 0}, Case{"", "fov", 3}, Case{"bx", "box", 1},
          Case{"ab", "ba", 1}, Case{"sphre", "sphere", 1}, Case{"pointlight", "point_light", 1},
          Case{"abcd", "badc", 2}, Case{"ca", "abc", 3}, Case{"colur", "colour", 1}}) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // The limit of 5 lies above every distance in the table, so none of these answers is cut
        // off. The second call swaps the arguments, as the distance must not depend on their
        // order.
        EXPECT_EQ(EditDistance(c.a, c.b, 5), c.distance);
        EXPECT_EQ(EditDistance(c.b, c.a, 5), c.distance);
    }
    // Past the limit the answer is the limit plus one, however far.
    EXPECT_EQ(EditDistance("abcdef", "ghijkl", 2), 3);
    // The lengths alone differ by 99,997, so the result is past the limit whatever the letters
    // are. It stands for a very long word in a scene file.
    EXPECT_EQ(EditDistance(std::string(100000, 'a'), "box", 2), 3);
}

// The sphere after the head shows that parsing carries on normally past the mark, not just that
// the first token is accepted.
TEST(ParserErrorReport, AByteOrderMarkBeforeTheHeaderIsNoError) {
    EXPECT_EQ(parseOutcome("\xEF\xBB\xBFQOV-raytracer 1.1\nsphere { }\n").failure, Failure::None);
}

// Converting a double to an int that cannot hold it is undefined behaviour in C++, so the range
// has to be tested before the cast. An empty optional reports the refusal. Whether the mesh has a
// point with that index is a separate question.
TEST(ParserErrorReport, FaceIndexConversionRefusesWhatNoIntHolds) {
    EXPECT_EQ(FaceIndex(2.9), 2);
    EXPECT_EQ(FaceIndex(-0.5), 0);  // truncation toward zero
    // Negative values that fit come back as they are. It is the comparison with the points that
    // turns down a face such as (0, 1, -1).
    EXPECT_EQ(FaceIndex(-1.0), -1);
    EXPECT_EQ(FaceIndex(2147483647.0), 2147483647);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal,
    // even with a minus sign before it.
    EXPECT_EQ(FaceIndex(-2147483648.0), -2147483647 - 1);
    // One past each end of the int range. A double holds both values exactly, so these rows test
    // the limits themselves and not a rounded neighbour.
    EXPECT_EQ(FaceIndex(2147483648.0), std::nullopt);
    EXPECT_EQ(FaceIndex(-2147483649.0), std::nullopt);
    // Comparisons with NaN are false, so a check that merely asks whether the value is too small
    // or too large would let it through. The condition has to be one that NaN fails.
    EXPECT_EQ(FaceIndex(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(FaceIndex(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(FaceIndex(-std::numeric_limits<double>::infinity()), std::nullopt);
}

}  // namespace
