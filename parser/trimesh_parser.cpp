#include "parser/trimesh_parser.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#include "geometry/trimesh.h"
#include "parser/parser_exceptions.h"
#include "scene/scene.h"

namespace {

// "4 points", "1 point", "no points".
std::string counted(std::size_t count, const std::string& noun) {
    const std::string number = count == 0 ? std::string("no") : std::to_string(count);
    return number + " " + noun + (count == 1 ? "" : "s");
}

// What a refused face is measured against: "the mesh has 4 points, numbered from 0 to 3."
std::string pointNumbers(std::size_t points) {
    std::string text = "the mesh has " + counted(points, "point");
    if (points == 1) {
        text += ", numbered 0";
    } else if (points > 1) {
        text += ", numbered from 0 to " + std::to_string(points - 1);
    }
    return text + ".";
}

}  // namespace

std::optional<int> FaceIndex(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

TrimeshParser::TrimeshParser(Tokenizer& t, MaterialParser& materialParser, bool faces)
    : ValueReader(t), materials(materialParser), makeFaces(faces) {}

void TrimeshParser::ParseTrimesh(Scene& scene, Transform* transform,
                                 const ParsedMaterial& material) {
    auto mesh = std::make_unique<Trimesh>(&scene, std::make_unique<Material>(*material.material),
                                          transform);
    std::string materialName = material.name;  // of the mesh material
    tokenizer.Consume(TokenKind::Trimesh);
    tokenizer.Consume(TokenKind::LBrace);

    // The lists share one form: "=" "(" items separated by "," ")" ";" with the ";" required.
    auto parseList = [this](auto parseItem) {
        tokenizer.Skip();
        tokenizer.Consume(TokenKind::Equals);
        tokenizer.Consume(TokenKind::LParen);
        if (tokenizer.PeekKind() != TokenKind::RParen) {
            parseItem();
            while (tokenizer.PeekKind() != TokenKind::RParen) {
                tokenizer.Consume(TokenKind::Comma);
                parseItem();
            }
        }
        tokenizer.Consume(TokenKind::RParen);
        tokenizer.Consume(TokenKind::Semicolon);
    };

    // A vector list is read whole before its vectors go to the mesh, so that the mesh's list
    // grows once by just the room they need (a list read straight into it would be copied at
    // each doubling and keep spare room).
    std::deque<Vec3> vectors;
    auto parseVectors = [&](auto add, std::vector<Vec3>& meshList) {
        vectors.clear();
        parseList([&] { vectors.push_back(ParseVec3()); });
        makeRoom(meshList, vectors.size());
        for (const Vec3& v : vectors) {
            add(v);
        }
    };

    // Faces are added only after the block, so they may come before the points.
    PendingFaces faces;
    bool generateNormals = false;
    // Where the first normals and materials lists begin, for a report of their counts.
    SourcePlace normalsPlace, materialsPlace;
    for (bool open = true; open;) {
        switch (tokenizer.PeekKind()) {
            case TokenKind::Points:
                parseVectors([&](const Vec3& point) { mesh->addPoint(point); }, mesh->points);
                break;
            case TokenKind::Normals:
                if (normalsPlace.line == 0) {
                    normalsPlace = PlaceOfNextToken();
                }
                parseVectors([&](const Vec3& normal) { mesh->addNormal(normal); }, mesh->normals);
                break;
            case TokenKind::Materials: {
                if (materialsPlace.line == 0) {
                    materialsPlace = PlaceOfNextToken();
                }
                // Per-vertex materials build on the mesh material current at this point.
                const ParsedMaterial base{std::make_unique<Material>(*mesh->getMaterial()),
                                          materialName};
                parseList([&] {
                    mesh->addMaterial(materials.ParseMaterialBody(scene, base).material);
                });
                break;
            }
            case TokenKind::Faces:
                parseList([&] { ParseFace(faces, mesh->points.size()); });
                break;
            case TokenKind::Gennormals:
                tokenizer.Skip();
                tokenizer.Consume(TokenKind::Semicolon);
                generateNormals = true;
                break;
            case TokenKind::Material: {
                ParsedMaterial own = materials.ParseMaterialStatement(scene, material);
                mesh->setMaterial(std::move(own.material));
                materialName = std::move(own.name);
                break;
            }
            case TokenKind::Name:
                ParseNameAttribute();
                break;
            case TokenKind::RBrace:
                open = false;
                break;
            default:
                KeywordExpected("Expected: trimesh attributes");
        }
    }
    tokenizer.Consume(TokenKind::RBrace);

    // Each face gets a copy of the mesh material in force now, at the closing brace.
    if (makeFaces) {
        mesh->reserveFaces(faces.triangles.size());
    }
    std::size_t triangle = 0;
    for (const PendingFaces::Triangle& face : faces.triangles) {
        const int* i = face.indices;
        if (makeFaces ? !mesh->addFace(i[0], i[1], i[2]) : !mesh->namesPoints(i[0], i[1], i[2])) {
            const std::array<double, 3> written = faces.numbersOf(triangle);
            throw PlacedParserException(
                "Bad face in trimesh: (" + FormatNumber(written[0]) + ", " +
                    FormatNumber(written[1]) + ", " + FormatNumber(written[2]) + ")",
                faces.placeOf(triangle), pointNumbers(mesh->points.size()), tokenizer.Reader());
        }
        ++triangle;
    }
    if (generateNormals) {
        mesh->generateNormals();
    }
    if (std::optional<std::string> problem = mesh->checkConsistency()) {
        // The check looks at the materials first, as here.
        const std::size_t points = mesh->points.size();
        const bool materialsWrong = !mesh->materials.empty() && mesh->materials.size() != points;
        const std::string counts = "the mesh has " + counted(points, "point") + " and " +
                                   (materialsWrong ? counted(mesh->materials.size(), "material")
                                                   : counted(mesh->normals.size(), "normal")) +
                                   ".";
        throw PlacedParserException(*problem, materialsWrong ? materialsPlace : normalsPlace,
                                    counts, tokenizer.Reader());
    }
    mesh->computeBounds();
    scene.add(std::move(mesh));
    if (!materialName.empty()) {
        scene.materialNames.set(scene.objects.size() - 1, materialName);
    }
}

// One polygon of the faces list, split into a fan of triangles around its first vertex.
void TrimeshParser::ParseFace(PendingFaces& faces, std::size_t pointsSoFar) {
    // The face's place is its "(": keep its line at hand while the numbers are read, in case
    // they run on to later lines.
    tokenizer.PeekKind();
    const int line = tokenizer.LineNumber();
    const int column = tokenizer.TokenColumn();
    if (line != faceLine) {
        const std::string& buffer = tokenizer.Reader().LineBuffer();
        faceLineText.assign(buffer, 0, buffer.size() - 1);
        faceLine = line;
    }

    std::vector<double>& indices = faceIndices;
    ParseScalarList(indices);
    if (indices.size() < 3) {
        SyntaxError("Faces must have at least 3 vertices.");
    }
    const std::size_t first = faces.triangles.size();
    bool known = true;  // every number names a point read already
    for (const double index : indices) {
        const std::optional<int> point = FaceIndex(index);
        known = known && point && *point >= 0 && static_cast<std::size_t>(*point) < pointsSoFar;
    }
    for (std::size_t k = 2; k < indices.size(); ++k) {
        faces.add(indices[0], indices[k - 1], indices[k]);
    }
    // Points only grow, so such a face is never refused; any other may be, at the block's end.
    if (!known) {
        faces.keepPlace(first, line, column, faceLineText);
    }
}

SourcePlace TrimeshParser::PlaceOfNextToken() {
    tokenizer.PeekKind();
    const std::string& buffer = tokenizer.Reader().LineBuffer();
    return {tokenizer.LineNumber(), tokenizer.TokenColumn(), buffer.substr(0, buffer.size() - 1)};
}

void TrimeshParser::PendingFaces::keepPlace(std::size_t firstTriangle, int line, int column,
                                            const std::string& text) {
    // Faces on one line share its copy: a whole mesh on one long line is copied once.
    if (places.empty() || places.back().line != line) {
        placeTexts.push_back(text);
    }
    places.push_back({firstTriangle, line, column, placeTexts.size() - 1});
}

SourcePlace TrimeshParser::PendingFaces::placeOf(std::size_t triangle) const {
    // The last face starting at or before the triangle.
    const auto after =
        std::upper_bound(places.begin(), places.end(), triangle,
                         [](std::size_t index, const Place& p) { return index < p.triangle; });
    if (after == places.begin()) {
        return {};  // not kept: cannot happen for a refused triangle
    }
    const Place& place = *(after - 1);
    return {place.line, place.column, placeTexts[place.text]};
}

void TrimeshParser::PendingFaces::add(double i0, double i1, double i2) {
    const double values[3] = {i0, i1, i2};
    Triangle triangle;
    bool exact = true;
    for (int k = 0; k < 3; ++k) {
        const std::optional<int> index = FaceIndex(values[k]);
        triangle.indices[k] = index.value_or(INT_MIN);
        exact = exact && index &&
                std::bit_cast<std::uint64_t>(static_cast<double>(*index)) ==
                    std::bit_cast<std::uint64_t>(values[k]);
    }
    if (!exact) {
        written.push_back({triangles.size(), {i0, i1, i2}});
    }
    triangles.push_back(triangle);
}

std::array<double, 3> TrimeshParser::PendingFaces::numbersOf(std::size_t triangle) const {
    const auto found =
        std::lower_bound(written.begin(), written.end(), triangle,
                         [](const Written& w, std::size_t index) { return w.triangle < index; });
    if (found != written.end() && found->triangle == triangle) {
        return {found->values[0], found->values[1], found->values[2]};
    }
    const int* i = triangles[triangle].indices;
    return {static_cast<double>(i[0]), static_cast<double>(i[1]), static_cast<double>(i[2])};
}
