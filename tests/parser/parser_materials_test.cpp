// Material statements, named materials, texture paths and which material each object gets.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/trimesh.h"
#include "image/image_io.h"
#include "parse_helpers.h"

namespace {

// Materials differing in their diffuse red only, to tell them apart.
Vec3 diffuseOf(const Scene& scene, size_t i) { return materialOf(scene, i).diffuse.value; }

TEST(ParseMaterials, TopLevelStatementsAccumulate) {
    auto scene = parseBody(
        "sphere { }\n"
        "material = { diffuse = (1, 0, 0); shininess = 64; }\n"
        "sphere { }\n"
        "material = { emissive = (0, 0, 1) };\n"
        "sphere { }");
    const Material plain;
    EXPECT_EQ(materialOf(*scene, 0).diffuse.value, plain.diffuse.value);
    EXPECT_EQ(materialOf(*scene, 0).index.value, Vec3(1, 1, 1));
    EXPECT_EQ(diffuseOf(*scene, 1), Vec3(1, 0, 0));
    EXPECT_EQ(materialOf(*scene, 1).shininess.value, Vec3(64, 64, 64));
    EXPECT_EQ(materialOf(*scene, 1).emissive.value, Vec3(0, 0, 0));
    // The second statement builds on the first.
    EXPECT_EQ(diffuseOf(*scene, 2), Vec3(1, 0, 0));
    EXPECT_EQ(materialOf(*scene, 2).emissive.value, Vec3(0, 0, 1));
    // Objects own separate copies.
    EXPECT_NE(&materialOf(*scene, 1), &materialOf(*scene, 2));
}

TEST(ParseMaterials, OneChannelLeavesTheOtherSevenAsInTheBase) {
    auto scene = parseBody(
        "material = { emissive = (1,1,1) ambient = (2,2,2) specular = (3,3,3) reflective = (4,4,4) "
        "transmissive = (5,5,5) shininess = 6 index = 7 diffuse = (8,8,8) }\n"
        "sphere { material = { diffuse = (9, 9, 9) } }");
    const Material& m = materialOf(*scene, 0);
    EXPECT_EQ(m.emissive.value, Vec3(1, 1, 1));
    EXPECT_EQ(m.ambient.value, Vec3(2, 2, 2));
    EXPECT_EQ(m.specular.value, Vec3(3, 3, 3));
    EXPECT_EQ(m.reflective.value, Vec3(4, 4, 4));
    EXPECT_EQ(m.transmissive.value, Vec3(5, 5, 5));
    EXPECT_EQ(m.shininess.value, Vec3(6, 6, 6));
    EXPECT_EQ(m.index.value, Vec3(7, 7, 7));
    EXPECT_EQ(m.diffuse.value, Vec3(9, 9, 9));
}

TEST(ParseMaterials, ReflectiveFollowsSpecularUnlessWrittenBefore) {
    auto scene = parseBody(
        "sphere { material = { specular = (0.5, 0.5, 0.5) } }\n"
        "sphere { material = { reflective = (0, 0, 0) specular = (0.5, 0.5, 0.5) } }\n"
        "sphere { material = { specular = (0.5, 0.5, 0.5) reflective = (0, 0, 0) } }\n"
        "sphere { material = { reflective = (0.2, 0.2, 0.2) } }");
    EXPECT_EQ(materialOf(*scene, 0).reflective.value, Vec3(0.5, 0.5, 0.5));
    EXPECT_EQ(materialOf(*scene, 1).reflective.value, Vec3(0, 0, 0));
    EXPECT_EQ(materialOf(*scene, 2).reflective.value, Vec3(0, 0, 0));
    EXPECT_EQ(materialOf(*scene, 3).reflective.value, Vec3(0.2, 0.2, 0.2));
    EXPECT_EQ(materialOf(*scene, 3).specular.value, Vec3(0, 0, 0));
}

TEST(ParseMaterials, GroupMaterialsApplyToLaterElementsAndEndWithTheGroup) {
    auto scene = parseBody(
        "material = { diffuse = (1, 0, 0) emissive = (0, 0, 1) }\n"
        "{ box { }\n"
        "  material = { diffuse = (2, 0, 0) }\n"
        "  sphere { }\n"
        "  translate(1, 0, 0, sphere { })\n"
        "  material = { shininess = 3 }\n"  // built on the inherited material, not on (2, 0, 0)
        "  square { } }\n"
        "cylinder { }");
    EXPECT_EQ(diffuseOf(*scene, 0), Vec3(1, 0, 0));
    EXPECT_EQ(diffuseOf(*scene, 1), Vec3(2, 0, 0));
    EXPECT_EQ(materialOf(*scene, 1).emissive.value, Vec3(0, 0, 1));
    EXPECT_EQ(diffuseOf(*scene, 2), Vec3(2, 0, 0));  // transform forms pass it through
    EXPECT_EQ(diffuseOf(*scene, 3), Vec3(1, 0, 0));
    EXPECT_EQ(materialOf(*scene, 3).shininess.value, Vec3(3, 3, 3));
    EXPECT_EQ(diffuseOf(*scene, 4), Vec3(1, 0, 0));
    EXPECT_EQ(materialOf(*scene, 4).shininess.value, Vec3(0, 0, 0));
}

TEST(ParseMaterials, ASecondObjectMaterialReplacesTheFirstFromTheInheritedOne) {
    auto scene = parseBody(
        "material = { diffuse = (1, 0, 0) }\n"
        "sphere { material = { emissive = (1, 1, 1) } material = { ambient = (2, 2, 2) } }\n"
        "cone { material = { diffuse = (3, 0, 0) } height = 2 }");
    EXPECT_EQ(materialOf(*scene, 0).emissive.value, Vec3(0, 0, 0));
    EXPECT_EQ(materialOf(*scene, 0).ambient.value, Vec3(2, 2, 2));
    EXPECT_EQ(diffuseOf(*scene, 0), Vec3(1, 0, 0));
    EXPECT_EQ(diffuseOf(*scene, 1), Vec3(3, 0, 0));
}

TEST(ParseMaterials, NamedMaterialsAreGlobalCopiesUsableAnywhereLater) {
    auto scene = parseBody(
        "{ sphere { material = { diffuse = (5, 0, 0); name red; } } }\n"
        "material = { diffuse = (1, 0, 0) }\n"
        "box { material = red; }\n"
        "box { material = \"red\" }\n"
        "material = red\n"
        "square { }\n"
        "box { material = ghost }\n");
    EXPECT_EQ(diffuseOf(*scene, 0), Vec3(5, 0, 0));
    EXPECT_EQ(diffuseOf(*scene, 1), Vec3(5, 0, 0));
    EXPECT_EQ(diffuseOf(*scene, 2), Vec3(5, 0, 0));
    EXPECT_EQ(diffuseOf(*scene, 3), Vec3(5, 0, 0));
    // An unknown name is the default material, whatever was inherited.
    EXPECT_EQ(diffuseOf(*scene, 4), Vec3(0, 0, 0));
    EXPECT_EQ(materialOf(*scene, 4).index.value, Vec3(1, 1, 1));
}

// A reference to a name not yet defined warns once per name, at its first use, with the line
// of the name; defined names, blocks and later uses of the same name are quiet.
TEST(ParseMaterials, FirstUseOfAnUndefinedNameWarns) {
    std::istringstream in(
        "QOV-raytracer 1.1\n"
        "material = { diffuse = (1, 0, 0); name shiny_blue; }\n"
        "sphere { material = shiny_blue; }\n"
        "sphere { material = shiny_bleu; }\n"
        "box { material =\n"
        "  \"shiny_bleu\" }\n"
        "material = { diffuse = (0, 1, 0) }\n"
        "trimesh { points = ((0,0,0),(1,0,0),(0,1,0)); faces = ((0,1,2));\n"
        "  materials = (ghost, shiny_blue, { }); }\n");
    Tokenizer tokenizer(in, false);
    Parser parser(tokenizer, ".");
    auto scene = parser.ParseScene();
    EXPECT_EQ(parser.Warnings(),
              (std::vector<std::string>{
                  "Warning: line 4: material 'shiny_bleu' is used before it is defined; the "
                  "default material is used.",
                  "Warning: line 9: material 'ghost' is used before it is defined; the default "
                  "material is used."}));
    // The warned references still get the default material.
    EXPECT_EQ(diffuseOf(*scene, 1), Vec3(0, 0, 0));
    EXPECT_EQ(diffuseOf(*scene, 2), Vec3(0, 0, 0));
}

// Defining the name afterwards is still an error, and the warning stays for the report.
TEST(ParseMaterials, DefiningAWarnedNameLaterIsARedefinition) {
    std::istringstream in(
        "QOV-raytracer 1.1\n"
        "sphere { material = shiny_bleu; }\n"
        "material = { name shiny_bleu; }\n");
    Tokenizer tokenizer(in, false);
    Parser parser(tokenizer, ".");
    try {
        parser.ParseScene();
        ADD_FAILURE() << "no exception";
    } catch (const SyntaxErrorException& e) {
        EXPECT_EQ(e.Message, "Redefinition of material 'shiny_bleu'.");
    }
    ASSERT_EQ(parser.Warnings().size(), 1u);
    EXPECT_TRUE(parser.Warnings()[0].starts_with("Warning: line 2: material 'shiny_bleu'"))
        << parser.Warnings()[0];
}

// Names of any length are quoted by their two ends, in the warning and in the error.
TEST(ParseMaterials, LongNamesAreCutInMessages) {
    const std::string name = "a" + std::string(2 << 20, 'x') + "z";
    std::istringstream in("QOV-raytracer 1.1\nsphere { material = " + name +
                          "; }\nmaterial = { name " + name + "; }\n");
    Tokenizer tokenizer(in, false);
    Parser parser(tokenizer, ".");
    const std::string shown = "a" + std::string(98, 'x') + "..." + std::string(97, 'x') + "z";
    try {
        parser.ParseScene();
        ADD_FAILURE() << "no exception";
    } catch (const SyntaxErrorException& e) {
        EXPECT_EQ(e.Message, "Redefinition of material '" + shown + "'.");
    }
    EXPECT_EQ(parser.Warnings(),
              std::vector<std::string>{"Warning: line 2: material '" + shown +
                                       "' is used before it is defined; the default material "
                                       "is used."});
}

TEST(ParseMaterials, TheNameStoresTheBodyAsItStandsAtItsBrace) {
    // A second name replaces the first; the stored copy has every channel of the body.
    auto scene = parseBody(
        "material = { emissive = (1, 1, 1) }\n"
        "material = { name a; diffuse = (2, 0, 0); name b; }\n"
        "material = { }\n"
        "sphere { material = b }\n"
        "sphere { material = { name a; } }");
    EXPECT_EQ(diffuseOf(*scene, 0), Vec3(2, 0, 0));
    EXPECT_EQ(materialOf(*scene, 0).emissive.value, Vec3(1, 1, 1));
    EXPECT_EQ(diffuseOf(*scene, 1), Vec3(2, 0, 0));  // "a" was free: no redefinition
}

TEST(ParseMaterials, MeshMaterialsFollowTheBlockOrder) {
    auto scene = parseBody(
        "material = { diffuse = (1, 0, 0) }\n"
        "trimesh { points = ((0,0,0), (1,0,0), (0,1,0));\n"
        "  material = { emissive = (0, 0, 1) }\n"
        "  materials = ({ ambient = (1, 1, 1) }, { }, { diffuse = (7, 0, 0) });\n"
        "  faces = ((0, 1, 2));\n"
        "  material = { diffuse = (3, 0, 0) } }\n"
        "sphere { }");
    // Face, mesh, sphere. Per-vertex materials built on the mesh material of their time.
    const auto* mesh = dynamic_cast<const Trimesh*>(scene->objects.at(1).get());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->materials.size(), 3u);
    EXPECT_EQ(mesh->materials[0]->emissive.value, Vec3(0, 0, 1));
    EXPECT_EQ(mesh->materials[0]->ambient.value, Vec3(1, 1, 1));
    EXPECT_EQ(mesh->materials[0]->diffuse.value, Vec3(1, 0, 0));
    EXPECT_EQ(mesh->materials[2]->diffuse.value, Vec3(7, 0, 0));
    // The face has the mesh material of the closing brace, built on the inherited one.
    EXPECT_EQ(diffuseOf(*scene, 0), Vec3(3, 0, 0));
    EXPECT_EQ(materialOf(*scene, 0).emissive.value, Vec3(0, 0, 0));
    EXPECT_EQ(diffuseOf(*scene, 1), Vec3(3, 0, 0));
    EXPECT_EQ(diffuseOf(*scene, 2), Vec3(1, 0, 0));
}

// A temporary directory holding a 2 x 2 PNG named tex.png.
class TextureDirectory : public testing::Test {
protected:
    void SetUp() override {
        directory = std::filesystem::temp_directory_path() /
                    ("ray_parser_test_" + std::to_string(getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        const unsigned char pixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        ASSERT_TRUE(writeImage((directory / "tex.png").string(), pixels, 2, 2, ".png", 0));
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string dir() const { return directory.string(); }

    std::filesystem::path directory;
};

TEST_F(TextureDirectory, ColourMapsResolveInTheSceneDirectoryAndAreShared) {
    auto scene = parseBody(
        "sphere { material = { diffuse = map(\"tex.png\"); specular = map(\"tex.png\") } }", dir());
    const Material& m = materialOf(*scene, 0);
    ASSERT_NE(m.diffuse.map, nullptr);
    EXPECT_EQ(m.diffuse.map->fileName, dir() + "/tex.png");
    EXPECT_EQ(m.diffuse.value, Vec3(0, 0, 0));
    EXPECT_EQ(m.specular.map, m.diffuse.map);
    EXPECT_EQ(m.reflective.map, m.diffuse.map);  // specular's map reaches reflective too
    EXPECT_EQ(scene->textureCache.size(), 1u);
    EXPECT_EQ(m.diffuse.map->width, 2);
}

TEST_F(TextureDirectory, ScalarMapsUseTheNameAsWrittenWhenItNamesAFile) {
    // Relative to the working directory, not to the scene's.
    const std::string relative =
        std::filesystem::relative(directory / "tex.png", std::filesystem::current_path()).string();
    auto scene = parseBody("sphere { material = { shininess = map(\"" + relative +
                               "\") index = map(\"" + relative + "\") } }",
                           dir());
    const Material& m = materialOf(*scene, 0);
    ASSERT_NE(m.shininess.map, nullptr);
    EXPECT_EQ(m.shininess.map->fileName, relative);
    EXPECT_EQ(m.index.map, m.shininess.map);
}

// Runs the scope in another working folder.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder)
        : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous;
};

TEST_F(TextureDirectory, ScalarMapsNotInTheWorkingFolderAreFoundBesideTheScene) {
    const std::filesystem::path work = directory / "work";
    std::filesystem::create_directory(work);
    WorkingFolder in(work);

    // Only beside the scene: found there, and shared with a colour map of the same name.
    auto scene = parseBody(
        "sphere { material = { shininess = map(\"tex.png\") diffuse = map(\"tex.png\") } }", dir());
    const Material& beside = materialOf(*scene, 0);
    ASSERT_NE(beside.shininess.map, nullptr);
    EXPECT_EQ(beside.shininess.map->fileName, dir() + "/tex.png");
    EXPECT_EQ(beside.diffuse.map, beside.shininess.map);

    // In both places: the working folder's file, as before.
    const unsigned char pixel[3] = {9, 9, 9};
    ASSERT_TRUE(writeImage((work / "tex.png").string(), pixel, 1, 1, ".png", 0));
    scene = parseBody("sphere { material = { index = map(\"tex.png\") } }", dir());
    ASSERT_NE(materialOf(*scene, 0).index.map, nullptr);
    EXPECT_EQ(materialOf(*scene, 0).index.map->fileName, "tex.png");
    EXPECT_EQ(materialOf(*scene, 0).index.map->width, 1);

    // In neither: the message names the file as written, and both places it was looked for.
    const ParseOutcome outcome =
        parseOutcome("QOV-raytracer 1.1 material = { shininess = map(\"gone.png\") }", dir());
    EXPECT_EQ(outcome.failure, Failure::Syntax);
    EXPECT_EQ(outcome.message, "Unable to load texture map 'gone.png'. No file was found at '" +
                                   (work / "gone.png").string() +
                                   "'. It is not beside the scene either: no file was found at '" +
                                   dir() + "/gone.png'.");
}

TEST_F(TextureDirectory, AbsoluteNamesGetThePrefixOnlyInColourChannels) {
    const std::string absolute = (directory / "tex.png").string();
    auto scene = parseBody("material = { shininess = map(\"" + absolute + "\") } box { }", dir());
    EXPECT_EQ(materialOf(*scene, 0).shininess.map->fileName, absolute);

    const ParseOutcome outcome = parseOutcome(
        "QOV-raytracer 1.1 material = { emissive = map(\"" + absolute + "\") }", dir());
    EXPECT_EQ(outcome.failure, Failure::Syntax);
    EXPECT_EQ(outcome.message, "Unable to load texture map '" + dir() + "/" + absolute +
                                   "'. No file was found at '" + dir() + absolute + "'.");
}

// A map that cannot be loaded is reported at its file name, as a syntax error is, under the
// texture heading: the source line, a caret under the name, the line, the message and why. The
// place is the name's even when the map's ")" is on a later line.
TEST_F(TextureDirectory, UnloadableMapsAreReportedAtTheirName) {
    std::ofstream(directory / "bad.png") << "hello\n";
    struct Case {
        std::string body;  // after the file head's line
        int line;
        int column;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"sphere { material = { diffuse = map(\"bad.png\"); }; }", 2, 37,
         "# sphere { material = { diffuse = map(\"bad.png\"); }; }\n\n"
         "                                      ^\n"
         "Line 2: Texture mapping exception: Unable to load texture map '" +
             dir() + "/bad.png'. 'bad.png' is not a PNG file: it holds text.\n"},
        {"box { material = {\n  index = map(\"" + dir() + "/none.ppm\"\n  ); } }", 3, 15,
         "#   index = map(\"" + dir() +
             "/none.ppm\"\n\n"
             "                ^\n"
             "Line 3: Texture mapping exception: Unable to load texture map '" +
             dir() + "/none.ppm'. No file was found at '" + dir() + "/none.ppm'.\n"},
    };
    for (const Case& c : cases) {
        try {
            parseBody(c.body, dir());
            ADD_FAILURE() << "loaded " << c.body;
        } catch (const SyntaxErrorException& e) {
            EXPECT_EQ(e.FormattedText, c.report);
            EXPECT_EQ(e.Line, c.line);
            EXPECT_EQ(e.Column, c.column);
        }
    }
}

}  // namespace
