#include "parser/geometry_parser.h"

#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "math/matrix.h"
#include "parser/float_narrowing.h"
#include "parser/parser_exceptions.h"
#include "world/scene.h"

namespace {

// Counts the open transformable elements of one parse and refuses a group or transform form
// (`nests`) beyond the limit; a geometry block holds no elements, so it adds no level.
class NestingGuard {
public:
    NestingGuard(int& depth, bool nests, Tokenizer& tokenizer) : depth(depth) {
        if (nests && depth >= GeometryParser::MaxNestingDepth) {
            throw SyntaxErrorException("Scene nested too deeply (more than " +
                                           std::to_string(GeometryParser::MaxNestingDepth) +
                                           " levels)",
                                       tokenizer);
        }
        ++depth;
    }
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& depth;
};

// Sets the object's place and bounds, then hands it to the scene with its material's name.
void addObject(Scene& scene, std::unique_ptr<SceneObject> object, const Transform* transform,
               const std::string& materialName) {
    object->transform = transform;
    object->computeBounds();
    scene.add(std::move(object));
    if (!materialName.empty()) {
        scene.materialNames.set(scene.objects.size() - 1, materialName);
    }
}

}  // namespace

GeometryParser::GeometryParser(Tokenizer& t, MaterialParser& materialParser)
    : ValueReader(t), materials(materialParser), meshes(t, materialParser) {}

bool GeometryParser::StartsTransformableElement(TokenKind kind) {
    switch (kind) {
        case TokenKind::LBrace:
        case TokenKind::Sphere:
        case TokenKind::Box:
        case TokenKind::Square:
        case TokenKind::Cylinder:
        case TokenKind::Cone:
        case TokenKind::Trimesh:
        case TokenKind::Translate:
        case TokenKind::Scale:
        case TokenKind::Rotate:
        case TokenKind::Transform:
            return true;
        default:
            return false;
    }
}

void GeometryParser::ParseTransformableElement(Scene& scene, Transform* transform,
                                               const ParsedMaterial& material) {
    // Every level of groups and transform forms passes through here.
    const TokenKind kind = tokenizer.PeekKind();
    const bool nests = kind == TokenKind::LBrace || kind == TokenKind::Translate ||
                       kind == TokenKind::Scale || kind == TokenKind::Rotate ||
                       kind == TokenKind::Transform;
    NestingGuard guard(nestingDepth, nests, tokenizer);
    if (kind == TokenKind::LBrace) {
        ParseGroup(scene, transform, material);
    } else if (StartsTransformableElement(kind)) {
        ParseGeometry(scene, transform, material);
    } else {
        KeywordExpected("Expected: transformable element");
    }
}

void GeometryParser::ParseGroup(Scene& scene, Transform* transform,
                                const ParsedMaterial& material) {
    tokenizer.Consume(TokenKind::LBrace);
    // A material statement applies to the group's later elements and always builds on the
    // inherited material; it ends with the group.
    ParsedMaterial own;
    for (;;) {
        const TokenKind kind = tokenizer.PeekKind();
        if (StartsTransformableElement(kind)) {
            ParseTransformableElement(scene, transform, own.material ? own : material);
            continue;
        }
        switch (kind) {
            case TokenKind::Material:
                own = materials.ParseMaterialStatement(scene, material);
                break;
            case TokenKind::RBrace:
                tokenizer.Skip();
                return;
            default:
                KeywordExpected("Expected: '}' or geometry");
        }
    }
}

void GeometryParser::ParseGeometry(Scene& scene, Transform* transform,
                                   const ParsedMaterial& material) {
    // The transform forms only read their numbers and open the child node here, so that the
    // recursion into the wrapped element carries as little stack as possible per level.
    Transform* child = nullptr;
    switch (tokenizer.PeekKind()) {
        case TokenKind::Sphere:
        case TokenKind::Box:
        case TokenKind::Square:
        case TokenKind::Cylinder:
            ParsePrimitive(scene, transform, material);
            return;
        case TokenKind::Cone:
            ParseCone(scene, transform, material);
            return;
        case TokenKind::Trimesh:
            meshes.ParseTrimesh(scene, transform, material);
            return;
        case TokenKind::Translate:
            child = ParseTranslate(*transform);
            break;
        case TokenKind::Scale:
            child = ParseScale(*transform);
            break;
        case TokenKind::Rotate:
            child = ParseRotate(*transform);
            break;
        case TokenKind::Transform:
            child = ParseTransform(*transform);
            break;
        default:
            throw ParserFatalException("Unrecognized geometry type.");
    }
    // A transform form wraps exactly one element, with the inherited material unchanged.
    ParseTransformableElement(scene, child, material);
    tokenizer.Consume(TokenKind::RParen);
    tokenizer.CondGet(TokenKind::Semicolon);
}

// ---- Transform forms: the keyword, "(" and the numbers, each followed by "," -----------------

Transform* GeometryParser::ParseTranslate(Transform& parent) {
    tokenizer.Consume(TokenKind::Translate);
    tokenizer.Consume(TokenKind::LParen);
    const auto [x, y, z] = ParseScalars<3>();
    tokenizer.Consume(TokenKind::Comma);
    return parent.createChild(translation(x, y, z));
}

Transform* GeometryParser::ParseRotate(Transform& parent) {
    tokenizer.Consume(TokenKind::Rotate);
    tokenizer.Consume(TokenKind::LParen);
    const auto [x, y, z, angle] = ParseScalars<4>();  // the axis, then radians
    tokenizer.Consume(TokenKind::Comma);
    return parent.createChild(
        rotation(angle, narrowToFloat(x), narrowToFloat(y), narrowToFloat(z)));
}

Transform* GeometryParser::ParseScale(Transform& parent) {
    tokenizer.Consume(TokenKind::Scale);
    tokenizer.Consume(TokenKind::LParen);
    const double sx = ParseScalar();
    tokenizer.Consume(TokenKind::Comma);
    // A second number means the three-axis form; anything else is the element itself.
    std::array<double, 2> syz = {sx, sx};
    if (tokenizer.PeekKind() == TokenKind::Scalar) {
        syz = ParseScalars<2>();
        tokenizer.Consume(TokenKind::Comma);
    }
    return parent.createChild(scaling(sx, syz[0], syz[1]));
}

Transform* GeometryParser::ParseTransform(Transform& parent) {
    tokenizer.Consume(TokenKind::Transform);
    tokenizer.Consume(TokenKind::LParen);
    Vec4 rows[4];
    for (Vec4& row : rows) {
        row = ParseVec4();
        tokenizer.Consume(TokenKind::Comma);
    }
    return parent.createChild(fromRows(rows[0], rows[1], rows[2], rows[3]));
}

// ---- Primitives ----------------------------------------------------------------------------

// Sphere, box, square and cylinder blocks: only material and name attributes.
void GeometryParser::ParsePrimitive(Scene& scene, Transform* transform,
                                    const ParsedMaterial& material) {
    const TokenKind kind = tokenizer.Get()->Kind;
    tokenizer.Consume(TokenKind::LBrace);
    ParsedMaterial own;
    for (bool open = true; open;) {
        switch (tokenizer.PeekKind()) {
            case TokenKind::RBrace:
                open = false;
                break;
            case TokenKind::Material:
                // A second material attribute replaces the first, again built on the
                // inherited material.
                own = materials.ParseMaterialStatement(scene, material);
                break;
            case TokenKind::Name:
                ParseNameAttribute();  // read and discarded
                break;
            default:
                KeywordExpected("Expected: " + KindName(kind) + " attributes");
        }
    }
    tokenizer.Consume(TokenKind::RBrace);

    if (!own.material) {
        own = material.copy();
    }
    std::unique_ptr<SceneObject> object;
    switch (kind) {
        case TokenKind::Sphere:
            object = std::make_unique<Sphere>(&scene, std::move(own.material));
            break;
        case TokenKind::Box:
            object = std::make_unique<Box>(&scene, std::move(own.material));
            break;
        case TokenKind::Square:
            object = std::make_unique<Square>(&scene, std::move(own.material));
            break;
        default:
            object = std::make_unique<Cylinder>(&scene, std::move(own.material), true);
            break;
    }
    addObject(scene, std::move(object), transform, own.name);
}

void GeometryParser::ParseCone(Scene& scene, Transform* transform, const ParsedMaterial& material) {
    tokenizer.Consume(TokenKind::Cone);
    tokenizer.Consume(TokenKind::LBrace);
    double height = 1.0, bottomRadius = 1.0, topRadius = 0.0;
    bool capped = true;
    ParsedMaterial own;
    for (;;) {
        switch (tokenizer.PeekKind()) {
            case TokenKind::Height:
                height = ParseScalarAttribute();
                break;
            case TokenKind::BottomRadius:
                bottomRadius = ParseScalarAttribute();
                break;
            case TokenKind::TopRadius:
                topRadius = ParseScalarAttribute();
                break;
            case TokenKind::Capped:
                capped = ParseBooleanAttribute();
                break;
            case TokenKind::Material:
                own = materials.ParseMaterialStatement(scene, material);
                break;
            case TokenKind::Name:
                ParseNameAttribute();
                break;
            case TokenKind::RBrace: {
                tokenizer.Consume(TokenKind::RBrace);
                if (!own.material) {
                    own = material.copy();
                }
                auto cone = std::make_unique<Cone>(&scene, std::move(own.material), height,
                                                   bottomRadius, topRadius, capped);
                addObject(scene, std::move(cone), transform, own.name);
                return;
            }
            default:
                KeywordExpected("Expected: cone attributes");
        }
    }
}
