#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "parser/parser.h"
#include "scene/scene_object.h"
#include "scene/texture_map.h"
#include "scene/scene.h"

// Parses a whole scene text; exceptions pass through.
inline std::unique_ptr<Scene> parseText(const std::string& text,
                                        const std::string& baseDirectory = ".") {
    std::istringstream in(text);
    Tokenizer tokenizer(in, false);
    Parser parser(tokenizer, baseDirectory);
    return parser.ParseScene();
}

// Parses statements after a valid file head.
inline std::unique_ptr<Scene> parseBody(const std::string& body,
                                        const std::string& baseDirectory = ".") {
    return parseText("QOV-raytracer 1.1\n" + body, baseDirectory);
}

enum class Failure { None, Syntax, Fatal, Parser, TextureMap };

// How a parse ended: the kind of exception and its message; the report of a syntax error
// (FormattedText) or of a mesh error (PlaceReport), and the place they name.
struct ParseOutcome {
    Failure failure = Failure::None;
    std::string message;
    std::string formattedText;
    int line = 0;
    int column = 0;
};

// Catches in the order the scene loader does.
inline ParseOutcome parseOutcome(const std::string& text, const std::string& baseDirectory = ".") {
    try {
        parseText(text, baseDirectory);
        return {};
    } catch (const SyntaxErrorException& e) {
        return {Failure::Syntax, e.Message, e.FormattedText, e.Line, e.Column};
    } catch (const PlacedParserException& e) {
        return {Failure::Parser, e.Message, e.PlaceReport, e.Line, e.Column};
    } catch (const ParserFatalException& e) {
        return {Failure::Fatal, e.Message, ""};
    } catch (const ParserException& e) {
        return {Failure::Parser, e.Message, ""};
    } catch (const TextureMapException& e) {
        return {Failure::TextureMap, e.message(), ""};
    }
}

// The material of the i-th object of the scene.
inline const Material& materialOf(const Scene& scene, size_t i) {
    return *scene.objects.at(i)->getMaterial();
}
