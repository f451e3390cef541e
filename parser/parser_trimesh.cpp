// Triangle meshes.
#include "geometry/trimesh.h"
#include "parser/parser.h"
#include "scene/scene.h"

std::optional<int> FaceIndex(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

void Parser::ParseTrimesh(Scene& scene, Transform* transform, const Material& material) {
    auto mesh = std::make_unique<Trimesh>(&scene, std::make_unique<Material>(material), transform);
    tokenizer.Expect(TokenKind::Trimesh);
    tokenizer.Expect(TokenKind::LBrace);

    // The lists share one form: "=" "(" items separated by "," ")" ";" with the ";" required.
    auto parseList = [this](auto parseItem) {
        tokenizer.Get();
        tokenizer.Expect(TokenKind::Equals);
        tokenizer.Expect(TokenKind::LParen);
        if (tokenizer.Peek()->Kind != TokenKind::RParen) {
            parseItem();
            while (tokenizer.Peek()->Kind != TokenKind::RParen) {
                tokenizer.Expect(TokenKind::Comma);
                parseItem();
            }
        }
        tokenizer.Expect(TokenKind::RParen);
        tokenizer.Expect(TokenKind::Semicolon);
    };

    // Faces are added only after the block, so they may come before the points.
    std::vector<PendingFace> faces;
    bool generateNormals = false;
    for (bool open = true; open;) {
        switch (tokenizer.Peek()->Kind) {
            case TokenKind::Points:
                parseList([&] { mesh->addPoint(ParseVec3()); });
                break;
            case TokenKind::Normals:
                parseList([&] { mesh->addNormal(ParseVec3()); });
                break;
            case TokenKind::Materials:
                // Per-vertex materials build on the mesh material current at this point.
                parseList(
                    [&] { mesh->addMaterial(ParseMaterialBody(scene, *mesh->getMaterial())); });
                break;
            case TokenKind::Faces:
                parseList([&] { ParseFace(faces); });
                break;
            case TokenKind::Gennormals:
                tokenizer.Get();
                tokenizer.Expect(TokenKind::Semicolon);
                generateNormals = true;
                break;
            case TokenKind::Material:
                mesh->setMaterial(ParseMaterialStatement(scene, material));
                break;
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
    tokenizer.Expect(TokenKind::RBrace);

    // Each face gets a copy of the mesh material in force now, at the closing brace.
    for (const PendingFace& face : faces) {
        const double* i = face.indices;
        const std::optional<int> i0 = FaceIndex(i[0]), i1 = FaceIndex(i[1]), i2 = FaceIndex(i[2]);
        if (!i0 || !i1 || !i2 || !mesh->addFace(*i0, *i1, *i2)) {
            throw ParserException("Bad face in trimesh: (" + FormatNumber(i[0]) + ", " +
                                  FormatNumber(i[1]) + ", " + FormatNumber(i[2]) + ")");
        }
    }
    if (generateNormals) {
        mesh->generateNormals();
    }
    if (std::optional<std::string> problem = mesh->checkConsistency()) {
        throw ParserException(*problem);
    }
    mesh->computeBounds();
    scene.add(std::move(mesh));
}

// One polygon of the faces list, split into a fan of triangles around its first vertex.
void Parser::ParseFace(std::vector<PendingFace>& faces) {
    const std::vector<double> indices = ParseScalarList();
    if (indices.size() < 3) {
        SyntaxError("Faces must have at least 3 vertices.");
    }
    for (std::size_t k = 2; k < indices.size(); ++k) {
        faces.push_back({{indices[0], indices[k - 1], indices[k]}});
    }
}
