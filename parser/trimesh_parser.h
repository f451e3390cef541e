#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "parser/material_parser.h"
#include "parser/parser_exceptions.h"
#include "parser/value_reader.h"

class Scene;
class Transform;

// Triangle mesh blocks: points, normals, per-vertex materials and faces.
class TrimeshParser : protected ValueReader {
public:
    // makeFaces false: a mesh's faces are checked as when they are made, but not made (for a
    // scene read for its camera alone).
    TrimeshParser(Tokenizer& tokenizer, MaterialParser& materials, bool makeFaces = true);

    // Reads a whole trimesh block and adds the mesh and its faces to the scene.
    void ParseTrimesh(Scene& scene, Transform* transform, const ParsedMaterial& material);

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
        // Where a face that may be refused was written (the "(" of the polygon whose first
        // triangle is `triangle`), kept only for faces that name a point not read yet.
        struct Place {
            std::size_t triangle;
            int line;
            int column;
            std::size_t text;  // in placeTexts
        };
        std::deque<Triangle> triangles;       // never moved while it grows
        std::vector<Written> written;         // by ascending triangle
        std::vector<Place> places;            // by ascending triangle
        std::vector<std::string> placeTexts;  // the source lines of `places`, each once

        void add(double i0, double i1, double i2);
        // The numbers of a triangle as written in the file.
        std::array<double, 3> numbersOf(std::size_t triangle) const;
        void keepPlace(std::size_t firstTriangle, int line, int column, const std::string& text);
        // The place of the face a kept triangle belongs to.
        SourcePlace placeOf(std::size_t triangle) const;
    };

    // `pointsSoFar`: the points the mesh has at this moment.
    void ParseFace(PendingFaces& faces, std::size_t pointsSoFar);
    // The place of the next token, with a copy of its line.
    SourcePlace PlaceOfNextToken();

    MaterialParser& materials;
    bool makeFaces;
    std::vector<double> faceIndices;  // ParseFace's list, kept to reuse its storage
    // The line the latest face began on: its number and text, copied once per line into
    // storage that is reused.
    int faceLine = 0;
    std::string faceLineText;
};

// A mesh face index as written in the file, truncated toward zero; nothing for values no int
// can hold (NaN and infinities included), which the parser refuses like any out-of-range index.
std::optional<int> FaceIndex(double value);
