#pragma once

#include <memory>
#include <string>
#include <vector>

#include "parser/geometry_parser.h"
#include "parser/material_parser.h"
#include "parser/parse_goal.h"
#include "parser/parser_exceptions.h"
#include "parser/tokenizer.h"
#include "parser/value_reader.h"
#include "scene/camera_block.h"

class Light;
class Scene;

// Recursive-descent parser turning one scene file into a new Scene, in one pass with one token
// of look-ahead. Errors are thrown as ParserException, SyntaxErrorException,
// ParserFatalException or (from the texture cache) TextureMapException; no partial scene
// survives them. It reads the file's structure, the camera and the lights itself, and hands
// materials and geometry to the parsers of those blocks.
class Parser : private ValueReader {
public:
    // Groups and transforms nested deeper than this are refused.
    static constexpr int MaxNestingDepth = GeometryParser::MaxNestingDepth;

    // baseDirectory: the scene file's directory, prefixed to colour texture file names and
    // where scalar texture file names are looked for when the working folder lacks them.
    Parser(Tokenizer& tokenizer, std::string baseDirectory,
           ParseGoal goal = ParseGoal::WholeScene);

    std::unique_ptr<Scene> ParseScene();
    // The attributes of one camera block written without the block around them, as in
    // "position = (1, 2, 5); fov = 30;", up to the end of the input. Nothing is checked that
    // depends on a camera: the block is applied later, to a scene's.
    CameraBlock ParseCameraText();

    // Warnings of the parse so far, in file order, each a line of its own starting with
    // "Warning: ". They do not stop the parse; after an exception they are still here.
    const std::vector<std::string>& Warnings() const { return warnings; }

private:
    void ParseCamera(Scene& scene);
    // A camera block's attributes up to the token `end`, which is left unread.
    CameraBlock ParseCameraAttributes(TokenKind end);
    std::unique_ptr<Light> ParsePointLight(Scene& scene);
    std::unique_ptr<Light> ParseDirectionalLight(Scene& scene);
    void ParseAmbientLight(Scene& scene);

    std::vector<std::string> warnings;
    MaterialParser materials;  // writes to warnings
    GeometryParser geometry;  // writes to warnings
    ParseGoal goal;
};
