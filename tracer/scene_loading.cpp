// Loading a scene file into the tracer; every failure reaches the user through alert, every
// warning of the parser through warn.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "parser/parser.h"
#include "parser/parser_exceptions.h"
#include "parser/tokenizer.h"
#include "scene/scene.h"
#include "scene/texture_map.h"
#include "tracer/ray_tracer.h"
#include "tracer/trace_ui.h"

namespace {

// The part of the path before its last '/' or '\', or "." when it has neither.
// Examples: "scenes/a.ray" -> "scenes", "a.ray" -> ".", "a/b\\c.ray" -> "a/b".
std::string directoryOf(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? "." : path.substr(0, separator);
}

}  // namespace

bool RayTracer::loadScene(const std::string& path) {
    std::error_code error;
    std::ifstream file;
    if (!std::filesystem::is_directory(path, error)) {
        file.open(path);
    }
    if (!file.is_open()) {
        traceUI->alert("Error: couldn't read scene file " + path);
        return false;  // the current scene stays
    }
    Tokenizer tokenizer(file, false);
    Parser parser(tokenizer, directoryOf(path));

    scene.reset();
    std::optional<std::string> failure;
    try {
        scene = parser.ParseScene();
    } catch (const SyntaxErrorException& e) {
        failure = e.FormattedText;
    } catch (const ParserException& e) {
        failure = "Parser: fatal exception " + e.Message;
    } catch (const TextureMapException& e) {
        failure = "Texture mapping exception: " + e.message();
    }
    // Warnings come first, also before an error: a name misspelt early explains a
    // redefinition later.
    for (const std::string& warning : parser.Warnings()) {
        traceUI->warn(warning);
    }
    if (failure) {
        traceUI->alert(*failure);
        return false;
    }
    scene->settings = traceUI;
    scene->initialize();
    return true;
}
