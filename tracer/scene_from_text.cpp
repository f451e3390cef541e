/*
 * Reads text into a result that holds either what was read or the message for its failure.
 * parseScene turns the parser's exceptions into messages, and readScene goes on from there to make
 * the scene ready for queries: initialize first, then the nearest-hit structure. readCameraText
 * handles camera attributes alone in the same way. The remaining functions settle folders, file
 * opening and wording, so that the loaders agree on them.
 */
#include "tracer/scene_from_text.h"

#include <filesystem>
#include <optional>
#include <sstream>

#include "accel/embree_index.h"
#include "accel/nearest_hit_factory.h"
#include "parser/parser.h"
#include "parser/parser_exceptions.h"
#include "parser/source_echo.h"
#include "parser/tokenizer.h"
#include "scene/texture_map.h"
#include "scene/scene.h"

SceneReading readScene(std::istream& text, const std::string& folder, Accel accel) {
    SceneReading reading = parseScene(text, folder, ParseGoal::WholeScene);
    if (reading.scene) {
        try {
            reading.scene->initialize();
            // Without a structure the BSP tree is built all the same, so that a front end can
            // turn it on later; the plain list is made first, so the tree's time is kept.
            if (accel == Accel::None) {
                prepareNearestHit(*reading.scene, Accel::None);
            }
            prepareNearestHit(*reading.scene, accel == Accel::None ? Accel::Bsp : accel);
        } catch (const EmbreeUnavailable& e) {
            // Callers tell failure by a null scene, so the initialized scene must go as well. The
            // parser's warnings stay in the reading.
            reading.scene.reset();
            reading.error = embreeRefusal(e);
        }
    }
    return reading;
}

SceneReading parseScene(std::istream& text, const std::string& folder, ParseGoal goal) {
    Tokenizer tokenizer(text, false);
    Parser parser(tokenizer, folder, goal);
    SceneReading reading;
    // The first matching handler wins, so those that carry a line and column stand before the
    // plain ParserException, which would otherwise take any that derive from it. A failure leaves
    // `scene` null, because the assignment never happens.
    try {
        reading.scene = parser.ParseScene();
    } catch (const SyntaxErrorException& e) {
        reading.error = e.FormattedText;
        reading.errorLine = e.Line;
        reading.errorColumn = e.Column;
    } catch (const PlacedParserException& e) {
        reading.error = "Parser: fatal exception " + e.Message + "\n" + e.PlaceReport;
        reading.errorLine = e.Line;
        reading.errorColumn = e.Column;
    } catch (const ParserException& e) {
        reading.error = "Parser: fatal exception " + e.Message;
    } catch (const TextureMapException& e) {
        reading.error = "Texture mapping exception: " + e.message();
    }
    // Names from the file (materials, texture files) may hold any byte; what the user sees is
    // printable text, and valid UTF-8 for the front ends that need it.
    reading.error = printableText(reading.error);
    // Runs after a failure too: the parser lives outside the try block and still has the warnings
    // it gathered before the error.
    for (const std::string& warning : parser.Warnings()) {
        reading.warnings.push_back(printableText(warning));
    }
    return reading;
}

CameraTextReading readCameraText(const std::string& text) {
    std::istringstream input(text);
    Tokenizer tokenizer(input, false);
    Parser parser(tokenizer, ".");
    CameraTextReading reading;
    try {
        reading.block = parser.ParseCameraText();
    } catch (const SyntaxErrorException& e) {
        reading.error = printableText(e.FormattedText);
    } catch (const ParserException& e) {
        reading.error = printableText("Parser: fatal exception " + e.Message);
    }
    // After an exception `block` is still empty and `error` says why.
    return reading;
}

std::string embreeRefusal(const EmbreeUnavailable& refusal) {
    return std::string("Cannot use Embree: ") + refusal.what() + ".";
}

std::string sceneFolderOf(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? "." : path.substr(0, separator);
}

bool openSceneFile(const std::string& path, std::ifstream& file) {
    std::error_code error;
    // On some platforms a folder opens as a stream and fails only when read, so folders are turned
    // away first. With the error_code this test does not throw; a missing path counts as no folder
    // and then fails to open.
    if (!std::filesystem::is_directory(path, error)) {
        file.open(path);
    }
    return file.is_open();
}

std::string unreadableSceneMessage(const std::string& path) {
    return "Error: couldn't read scene file " + printableText(path);
}
