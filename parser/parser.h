#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "math/vec3.h"
#include "math/vec4.h"
#include "parser/parser_exceptions.h"
#include "parser/tokenizer.h"
#include "scene/material.h"

class Light;
class Scene;
class Transform;

// Recursive-descent parser turning one scene file into a new Scene, in one pass with one token
// of look-ahead. Errors are thrown as ParserException, SyntaxErrorException,
// ParserFatalException or (from the texture cache) TextureMapException; no partial scene
// survives them.
class Parser {
public:
    // Groups and transforms nested deeper than this are refused, so that no input can
    // overflow the stack of the loading thread. One level takes under 1 KB of stack even at
    // -O0 with sanitizers, so the limit needs about 1 MB at most.
    static constexpr int MaxNestingDepth = 1000;

    // baseDirectory: the scene file's directory, prefixed to colour texture file names and
    // where scalar texture file names are looked for when the working folder lacks them.
    Parser(Tokenizer& tokenizer, std::string baseDirectory);

    std::unique_ptr<Scene> ParseScene();

    // Warnings of the parse so far, in file order, each a line of its own starting with
    // "Warning: ". They do not stop the parse; after an exception they are still here.
    const std::vector<std::string>& Warnings() const { return warnings; }

private:
    // The triangles of a mesh block's faces, added to the mesh after the block. Each index is
    // kept as the int it converts to (INT_MIN, refused like any negative index, for a value
    // no int holds); a triangle whose numbers are not all exactly those ints (fractions, -0,
    // values beyond int) also keeps the numbers as written, for the error message.
    struct PendingFaces {
        struct Triangle {
            int indices[3];
        };
        struct Written {
            std::size_t triangle;
            double values[3];
        };
        std::deque<Triangle> triangles;  // never moved while it grows
        std::vector<Written> written;    // by ascending triangle

        void add(double i0, double i1, double i2);
        // The numbers of a triangle as written in the file.
        std::array<double, 3> numbersOf(std::size_t triangle) const;
    };

    // Value readers and the attribute form (keyword "=" value [";"]).
    double ParseScalar();
    std::string ParseIdent();
    bool ParseBoolean();
    Vec3 ParseVec3();
    Vec4 ParseVec4();
    // N numbers separated by ",", read in order (nothing before the first or after the last).
    template <std::size_t N>
    std::array<double, N> ParseScalars();
    // Replaces the contents of `values` with the list read.
    void ParseScalarList(std::vector<double>& values);
    template <class ReadValue>
    auto ParseAttribute(ReadValue readValue);
    double ParseScalarAttribute();
    bool ParseBooleanAttribute();
    Vec3 ParseVec3Attribute();
    Vec4 ParseVec4Attribute();
    std::string ParseNameAttribute();

    // File structure, camera and lights.
    void ParseCamera(Scene& scene);
    std::unique_ptr<Light> ParsePointLight(Scene& scene);
    std::unique_ptr<Light> ParseDirectionalLight(Scene& scene);
    void ParseAmbientLight(Scene& scene);

    // "{" or a keyword that starts a geometry block or a transform form.
    static bool StartsTransformableElement(TokenKind kind);

    // Groups, transforms and geometry: objects hang from `transform` and inherit `material`.
    void ParseTransformableElement(Scene& scene, Transform* transform, const Material& material);
    void ParseGroup(Scene& scene, Transform* transform, const Material& material);
    void ParseGeometry(Scene& scene, Transform* transform, const Material& material);
    // Transform forms up to their element: read the numbers, return the new child node.
    Transform* ParseTranslate(Transform& parent);
    Transform* ParseRotate(Transform& parent);
    Transform* ParseScale(Transform& parent);
    Transform* ParseTransform(Transform& parent);
    void ParsePrimitive(Scene& scene, Transform* transform, const Material& material);
    void ParseCone(Scene& scene, Transform* transform, const Material& material);
    void ParseTrimesh(Scene& scene, Transform* transform, const Material& material);
    void ParseFace(PendingFaces& faces);

    // Materials: each returns a new material built on `base`.
    std::unique_ptr<Material> ParseMaterialStatement(Scene& scene, const Material& base);
    std::unique_ptr<Material> ParseMaterialBody(Scene& scene, const Material& base);
    MaterialValue ParseColorChannel(Scene& scene);
    MaterialValue ParseScalarChannel(Scene& scene);
    std::string ScalarMapPath(const std::string& fileName) const;

    [[noreturn]] void SyntaxError(const std::string& message);

    Tokenizer& tokenizer;
    std::map<std::string, Material> MaterialTable;  // named materials of this file
    std::vector<std::string> warnings;
    std::string baseDirectory;
    int nestingDepth = 0;             // transformable elements currently open
    std::vector<double> faceIndices;  // ParseFace's list, kept to reuse its storage
};

template <std::size_t N>
std::array<double, N> Parser::ParseScalars() {
    static_assert(N > 0);
    std::array<double, N> values;
    values[0] = ParseScalar();
    for (std::size_t i = 1; i < N; ++i) {
        tokenizer.Consume(TokenKind::Comma);
        values[i] = ParseScalar();
    }
    return values;
}

// A mesh face index as written in the file, truncated toward zero; nothing for values no int
// can hold (NaN and infinities included), which the parser refuses like any out-of-range index.
std::optional<int> FaceIndex(double value);
