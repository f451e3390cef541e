#include "parser/trimesh_parser.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#include "geometry/trimesh.h"
#include "parser/parser_exceptions.h"
#include "world/scene.h"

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
    for (bool open = true; open;) {
        switch (tokenizer.PeekKind()) {
            case TokenKind::Points:
                parseVectors([&](const Vec3& point) { mesh->addPoint(point); }, mesh->points);
                break;
            case TokenKind::Normals:
                parseVectors([&](const Vec3& normal) { mesh->addNormal(normal); }, mesh->normals);
                break;
            case TokenKind::Materials: {
                // Per-vertex materials build on the mesh material current at this point.
                const ParsedMaterial base{std::make_unique<Material>(*mesh->getMaterial()),
                                          materialName};
                parseList([&] {
                    mesh->addMaterial(materials.ParseMaterialBody(scene, base).material);
                });
                break;
            }
            case TokenKind::Faces:
                parseList([&] { ParseFace(faces); });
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
                SyntaxError("Expected: trimesh attributes");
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
            throw ParserException("Bad face in trimesh: (" + FormatNumber(written[0]) + ", " +
                                  FormatNumber(written[1]) + ", " + FormatNumber(written[2]) + ")");
        }
        ++triangle;
    }
    if (generateNormals) {
        mesh->generateNormals();
    }
    if (std::optional<std::string> problem = mesh->checkConsistency()) {
        throw ParserException(*problem);
    }
    mesh->computeBounds();
    scene.add(std::move(mesh));
    if (!materialName.empty()) {
        scene.materialNames.set(scene.objects.size() - 1, materialName);
    }
}

// One polygon of the faces list, split into a fan of triangles around its first vertex.
void TrimeshParser::ParseFace(PendingFaces& faces) {
    std::vector<double>& indices = faceIndices;
    ParseScalarList(indices);
    if (indices.size() < 3) {
        SyntaxError("Faces must have at least 3 vertices.");
    }
    for (std::size_t k = 2; k < indices.size(); ++k) {
        faces.add(indices[0], indices[k - 1], indices[k]);
    }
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
