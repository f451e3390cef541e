// File structure, camera and lights.
#include "parser/parser.h"

#include "parser/float_narrowing.h"
#include "parser/once_only_attributes.h"
#include "scene/light.h"
#include "scene/scene.h"

// Members are initialised in the header's order: warnings exists before materials and geometry are
// handed it, and goal comes last, so geometry's flag is worked out from the parameter.
Parser::Parser(Tokenizer& t, std::string directory, ParseGoal parseGoal)
    : ValueReader(t),
      materials(t, warnings, std::move(directory)),
      geometry(t, materials, warnings, parseGoal == ParseGoal::WholeScene),
      goal(parseGoal) {}

// Runs until the end of the file or an exception. The scene is owned here until returned, so a
// throw destroys what was built.
std::unique_ptr<Scene> Parser::ParseScene() {
    tokenizer.Consume(TokenKind::MagicWord);
    const double version = tokenizer.ExpectScalar();
    // 1.2 is refused, while 0.5 passes and is read by the same rules, as nothing further down
    // looks at the number.
    if (version > 1.1) {
        throw ParserException("QOV-raytracer version number " + FormatNumber(version) +
                              " too high; only able to parser v1.1 and below.");
    }

    auto scene = std::make_unique<Scene>();
    // Set before the loop, because material statements load their texture maps through the scene
    // as they are read.
    scene->textureCache.reading =
        goal == ParseGoal::WholeScene ? TextureReading::Decode : TextureReading::CheckOnly;
    // Top-level material statements accumulate: each builds on the one before.
    ParsedMaterial material{std::make_unique<Material>(), ""};
    for (;;) {
        const TokenKind kind = tokenizer.PeekKind();
        // Asked ahead of the switch, so the list of geometry keywords stays in GeometryParser. The
        // element gets the material accumulated so far.
        if (GeometryParser::StartsTransformableElement(kind)) {
            geometry.ParseTransformableElement(*scene, &scene->rootTransform, material);
            continue;
        }
        switch (kind) {
            case TokenKind::EndOfFile:
                return scene;
            case TokenKind::Semicolon:
                tokenizer.Skip();
                break;
            case TokenKind::Camera:
                ParseCamera(*scene);
                break;
            case TokenKind::PointLight:
                scene->add(ParsePointLight(*scene));
                break;
            case TokenKind::DirectionalLight:
                scene->add(ParseDirectionalLight(*scene));
                break;
            case TokenKind::AmbientLight:
                ParseAmbientLight(*scene);
                break;
            case TokenKind::Material:
                // The new material is finished before the old one is replaced, so material can
                // serve as its own base. If one statement sets diffuse and the next only
                // shininess, both hold afterwards; a reference to a stored name takes that
                // material whole instead.
                material = materials.ParseMaterialStatement(*scene, material);
                break;
            default:
                // The token has only been peeked, so the loop counts on KeywordExpected throwing;
                // after a return the same token would come round again.
                KeywordExpected("Expected: geometry, camera, or light information");
        }
    }
}

void Parser::ParseCamera(Scene& scene) {
    tokenizer.Consume(TokenKind::Camera);
    tokenizer.Consume(TokenKind::LBrace);
    const CameraBlock block = ParseCameraAttributes(TokenKind::RBrace);
    // Finish before taking the brace, so that errors point at it. The scene keeps the block,
    // so that a script or an option can render the file with it changed.
    scene.cameraBeforeLastBlock = scene.camera;
    scene.lastCameraBlock = block;
    // cameraBeforeLastBlock had to be copied before this call changes the camera. With two camera
    // blocks the second is applied over the first, and the copy holds the camera as the first left
    // it.
    if (const auto error = block.applyTo(scene.camera)) {
        SyntaxError(*error);
    }
    tokenizer.Consume(TokenKind::RBrace);
}

CameraBlock Parser::ParseCameraText() { return ParseCameraAttributes(TokenKind::EndOfFile); }

// A repeated position, up, aspect ratio, field of view or quaternion overwrites the earlier value;
// view directions and look-at points go through the block's add functions instead.
CameraBlock Parser::ParseCameraAttributes(TokenKind end) {
    CameraBlock block;
    for (;;) {
        const TokenKind kind = tokenizer.PeekKind();
        switch (kind) {
            case TokenKind::Position:
                block.position = ParseVec3Attribute();
                break;
            case TokenKind::Viewdir:
                block.addViewDir(ParseVec3Attribute());
                break;
            case TokenKind::LookAt:
                block.addLookAt(ParseVec3Attribute());
                break;
            case TokenKind::Updir:
                block.up = ParseVec3Attribute();
                break;
            case TokenKind::Aspectratio:
                block.aspectRatio = ParseScalarAttribute();
                break;
            case TokenKind::Fov:
                block.fieldOfView = ParseScalarAttribute();
                break;
            case TokenKind::Quaternian:
                block.quaternion = ParseVec4Attribute();
                break;
            default:
                // The end token depends on the caller, so it cannot be a case label. For
                // ParseCameraText a closing brace is not the end and is refused here.
                if (kind == end) {
                    return block;  // the end is left for the caller
                }
                KeywordExpected("Expected: camera attribute");
        }
    }
}

std::unique_ptr<Light> Parser::ParsePointLight(Scene& scene) {
    tokenizer.Consume(TokenKind::PointLight);
    tokenizer.Consume(TokenKind::LBrace);

    // Used for coefficients the block leaves out: with only a linear one of 0.5 the light gets 0,
    // 0.5 and 1. They bypass the once-only check, so the last of several counts.
    float constant = 0.0f, linear = 0.0f, quadratic = 1.0f;
    OnceOnlyAttributes attributes(tokenizer);
    Vec3 color, position;
    for (;;) {
        switch (tokenizer.PeekKind()) {
            case TokenKind::Position:
                attributes.see(TokenKind::Position);
                position = ParseVec3Attribute();
                break;
            case TokenKind::Color:
                attributes.see(TokenKind::Color);
                color = ParseVec3Attribute();
                break;
            case TokenKind::ConstantAttenuationCoeff:
                constant = narrowToFloat(ParseScalarAttribute());
                break;
            case TokenKind::LinearAttenuationCoeff:
                linear = narrowToFloat(ParseScalarAttribute());
                break;
            case TokenKind::QuadraticAttenuationCoeff:
                quadratic = narrowToFloat(ParseScalarAttribute());
                break;
            case TokenKind::RBrace:
                // An empty block is reported for its missing color, which is tested first.
                attributes.require(TokenKind::Color);
                attributes.require(TokenKind::Position);
                tokenizer.Consume(TokenKind::RBrace);
                return std::make_unique<PointLight>(&scene, color, position, constant, linear,
                                                    quadratic);
            default:
                KeywordExpected(
                    "expecting 'position' or 'color' attribute, or "
                    "'constant_attenuation_coeff', 'linear_attenuation_coeff', or "
                    "'quadratic_attenuation_coeff'");
        }
    }
}

std::unique_ptr<Light> Parser::ParseDirectionalLight(Scene& scene) {
    tokenizer.Consume(TokenKind::DirectionalLight);
    tokenizer.Consume(TokenKind::LBrace);

    OnceOnlyAttributes attributes(tokenizer);
    Vec3 color, direction;
    for (;;) {
        switch (tokenizer.PeekKind()) {
            case TokenKind::Color:
                attributes.see(TokenKind::Color);
                color = ParseVec3Attribute();
                break;
            case TokenKind::Direction:
                attributes.see(TokenKind::Direction);
                direction = ParseVec3Attribute();
                break;
            case TokenKind::RBrace:
                attributes.require(TokenKind::Color);
                attributes.require(TokenKind::Direction);
                tokenizer.Consume(TokenKind::RBrace);
                // Direction goes before color here, while PointLight takes color first; both are
                // Vec3, so swapped arguments would still compile.
                return std::make_unique<DirectionalLight>(&scene, direction, color);
            default:
                KeywordExpected("expecting 'color' or 'direction' attribute");
        }
    }
}

void Parser::ParseAmbientLight(Scene& scene) {
    tokenizer.Consume(TokenKind::AmbientLight);
    tokenizer.Consume(TokenKind::LBrace);
    // Only peeked, because ParseVec3Attribute reads the keyword itself.
    if (tokenizer.PeekKind() != TokenKind::Color) {
        KeywordExpected("Expected color attribute");
    }
    // Ambient blocks add up: (0.1, 0.1, 0.1) and then (0.2, 0, 0) raise the scene's ambient by
    // (0.3, 0.1, 0.1).
    scene.ambient += ParseVec3Attribute();
    tokenizer.Consume(TokenKind::RBrace);
}
