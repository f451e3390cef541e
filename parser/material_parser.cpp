#include "parser/material_parser.h"

#include <filesystem>

#include "parser/parser_exceptions.h"
#include "scene/shown_name.h"
#include "scene/scene.h"

MaterialParser::MaterialParser(Tokenizer& t, std::vector<std::string>& warningList,
                               std::string directory)
    : ValueReader(t), warnings(warningList), baseDirectory(std::move(directory)) {}

ParsedMaterial MaterialParser::ParseMaterialStatement(Scene& scene, const ParsedMaterial& base) {
    tokenizer.Consume(TokenKind::Material);
    tokenizer.Consume(TokenKind::Equals);
    ParsedMaterial material = ParseMaterialBody(scene, base);
    tokenizer.CondGet(TokenKind::Semicolon);
    return material;
}

ParsedMaterial MaterialParser::ParseMaterialBody(Scene& scene, const ParsedMaterial& base) {
    // A name refers to the stored material; an unknown name is defined there and then as the
    // default material. That is most often a misspelt name, so it is worth a warning; as the
    // name is then defined, the warning comes once per name.
    if (tokenizer.PeekKind() == TokenKind::Ident) {
        const std::string name = tokenizer.Get()->Ident();
        auto [entry, added] = MaterialTable.try_emplace(name);
        if (added) {
            warnings.push_back("Warning: line " + std::to_string(tokenizer.LineNumber()) +
                               ": material '" + shownName(name) +
                               "' is used before it is defined; the default material is used.");
        }
        return {std::make_unique<Material>(entry->second), name};
    }

    tokenizer.Consume(TokenKind::LBrace);
    auto material = std::make_unique<Material>(*base.material);
    std::string name;
    bool reflectiveSeen = false;
    bool changed = false;  // a channel attribute was read
    for (bool open = true; open;) {
        const TokenKind kind = tokenizer.PeekKind();
        changed = changed || (kind != TokenKind::Name && kind != TokenKind::RBrace);
        switch (kind) {
            case TokenKind::Emissive:
                material->emissive = ParseColorChannel(scene);
                break;
            case TokenKind::Ambient:
                material->ambient = ParseColorChannel(scene);
                break;
            case TokenKind::Specular:
                // The reflective channel follows the specular one unless written out before.
                material->specular = ParseColorChannel(scene);
                if (!reflectiveSeen) {
                    material->reflective = material->specular;
                }
                break;
            case TokenKind::Reflective:
                material->reflective = ParseColorChannel(scene);
                reflectiveSeen = true;
                break;
            case TokenKind::Diffuse:
                material->diffuse = ParseColorChannel(scene);
                break;
            case TokenKind::Transmissive:
                material->transmissive = ParseColorChannel(scene);
                break;
            case TokenKind::Shininess:
                material->shininess = ParseScalarChannel(scene);
                break;
            case TokenKind::Index:
                material->index = ParseScalarChannel(scene);
                break;
            case TokenKind::Name:
                // No "=" here, and the ";" is required.
                tokenizer.Skip();
                name = ParseIdent();
                tokenizer.Consume(TokenKind::Semicolon);
                break;
            case TokenKind::RBrace:
                open = false;
                break;
            default:
                KeywordExpected("Expected: material attribute");
        }
    }
    tokenizer.Skip();  // the "}"

    if (!name.empty()) {
        if (MaterialTable.count(name) != 0) {
            SyntaxError("Redefinition of material '" + shownName(name) + "'.");
        }
        MaterialTable.emplace(name, *material);
    } else if (!changed) {
        name = base.name;  // a plain copy of base
    }
    return {std::move(material), std::move(name)};
}

// Colour channels take a texture map file name relative to the scene's directory.
MaterialValue MaterialParser::ParseColorChannel(Scene& scene) {
    tokenizer.Skip();
    tokenizer.Consume(TokenKind::Equals);
    if (tokenizer.CondGet(TokenKind::Map)) {
        tokenizer.Consume(TokenKind::LParen);
        const std::string fileName = ParseIdent();
        const KeptPlace at(tokenizer);
        tokenizer.Consume(TokenKind::RParen);
        tokenizer.CondGet(TokenKind::Semicolon);
        return MaterialValue(Vec3(0, 0, 0), LoadMap(scene, baseDirectory + "/" + fileName, at));
    }
    const Vec3 value = ParseVec3();
    tokenizer.CondGet(TokenKind::Semicolon);
    return MaterialValue(value);
}

// Where a scalar channel's texture file is read from. The name as written, relative to the
// working folder, comes first: scenes written for that keep working. A name found nowhere
// there is looked for beside the scene file, as colour maps are, so that a scene also loads
// from another working folder. When neither exists the name as written is kept, and the load
// fails naming it; `alsoLookedAt` then holds the full path beside the scene.
std::string MaterialParser::ScalarMapPath(const std::string& fileName,
                                          std::string& alsoLookedAt) const {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fileName.empty() || baseDirectory.empty() || fs::path(fileName).is_absolute() ||
        fs::exists(fileName, error)) {
        return fileName;
    }
    std::string besideScene = baseDirectory + "/" + fileName;
    if (fs::exists(besideScene, error)) {
        return besideScene;
    }
    // Named in the message only when it is another place than the working folder's.
    const fs::path full = fs::absolute(besideScene, error).lexically_normal();
    if (full != fs::absolute(fileName, error).lexically_normal()) {
        alsoLookedAt = full.string();
    }
    return fileName;
}

// The channel's map through the scene's cache. A file that cannot be loaded is reported at its
// name in the scene file (`at`), with the reason; and for a missing file also looked for
// beside the scene, that place.
TextureMap* MaterialParser::LoadMap(Scene& scene, const std::string& path, const KeptPlace& at,
                                    const std::string& alsoLookedAt) {
    try {
        return scene.getTexture(path);
    } catch (const TextureMapException& e) {
        std::string message = e.message();
        if (!alsoLookedAt.empty()) {
            message +=
                " It is not beside the scene either: no file was found at '" + alsoLookedAt + "'.";
        }
        throw SyntaxErrorException(message, at.place(), tokenizer.Reader(), TextureMapHeading);
    }
}

// Scalar channels hold one number as (s, s, s); a texture map file name is used as
// ScalarMapPath finds it.
MaterialValue MaterialParser::ParseScalarChannel(Scene& scene) {
    tokenizer.Skip();
    tokenizer.Consume(TokenKind::Equals);
    if (tokenizer.CondGet(TokenKind::Map)) {
        tokenizer.Consume(TokenKind::LParen);
        const std::string fileName = ParseIdent();
        const KeptPlace at(tokenizer);
        tokenizer.Consume(TokenKind::RParen);
        tokenizer.CondGet(TokenKind::Semicolon);
        std::string alsoLookedAt;
        const std::string path = ScalarMapPath(fileName, alsoLookedAt);
        return MaterialValue(Vec3(0, 0, 0), LoadMap(scene, path, at, alsoLookedAt));
    }
    const double s = ParseScalar();
    tokenizer.CondGet(TokenKind::Semicolon);
    return MaterialValue(Vec3(s, s, s));
}
