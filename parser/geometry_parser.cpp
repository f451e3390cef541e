#include "parser/geometry_parser.h"

#include "geometry/box.h"
#include "geometry/cone.h"
#include "geometry/cylinder.h"
#include "geometry/sphere.h"
#include "geometry/square.h"
#include "math/matrix.h"
#include "math/matrix_checks.h"
#include "parser/float_narrowing.h"
#include "parser/parser_exceptions.h"
#include "scene/scene.h"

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

GeometryParser::GeometryParser(Tokenizer& t, MaterialParser& materialParser,
                               std::vector<std::string>& warningList, bool makeMeshFaces)
    : ValueReader(t),
      materials(materialParser),
      meshes(t, materialParser, makeMeshFaces),
      warnings(warningList) {}

void GeometryParser::Warn(int line, const std::string& text) {
    warnings.push_back("Warning: line " + std::to_string(line) + ": " + text);
}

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
    const int hidingAround = hidingForms;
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
    hidingForms = hidingAround;
    tokenizer.Consume(TokenKind::RParen);
    tokenizer.CondGet(TokenKind::Semicolon);
}

// ---- Transform forms: the keyword, "(" and the numbers, each followed by "," -----------------

Transform* GeometryParser::ParseTranslate(Transform& parent) {
    tokenizer.Consume(TokenKind::Translate);
    const int line = tokenizer.LineNumber();
    tokenizer.Consume(TokenKind::LParen);
    const auto [x, y, z] = ParseScalars<3>();
    tokenizer.Consume(TokenKind::Comma);
    return OpenChild(parent, translation(x, y, z), line, "");
}

Transform* GeometryParser::ParseRotate(Transform& parent) {
    tokenizer.Consume(TokenKind::Rotate);
    const int line = tokenizer.LineNumber();
    tokenizer.Consume(TokenKind::LParen);
    const auto [x, y, z, angle] = ParseScalars<4>();  // the axis, then radians
    tokenizer.Consume(TokenKind::Comma);
    const float ax = narrowToFloat(x), ay = narrowToFloat(y), az = narrowToFloat(z);
    // A zero axis (also one too small for a float) has no direction: the matrix is NaN.
    const bool noAxis = ax == 0.0f && ay == 0.0f && az == 0.0f;
    return OpenChild(parent, rotation(angle, ax, ay, az), line,
                     noAxis ? " is singular (a rotation about the axis (0, 0, 0))" : "");
}

Transform* GeometryParser::ParseScale(Transform& parent) {
    tokenizer.Consume(TokenKind::Scale);
    const int line = tokenizer.LineNumber();
    tokenizer.Consume(TokenKind::LParen);
    const double sx = ParseScalar();
    tokenizer.Consume(TokenKind::Comma);
    // A second number means the three-axis form; anything else is the element itself.
    std::array<double, 2> syz = {sx, sx};
    if (tokenizer.PeekKind() == TokenKind::Scalar) {
        syz = ParseScalars<2>();
        tokenizer.Consume(TokenKind::Comma);
    }
    const bool flat = sx == 0.0 || syz[0] == 0.0 || syz[1] == 0.0;
    return OpenChild(parent, scaling(sx, syz[0], syz[1]), line,
                     flat ? " is singular (a scale of 0)" : "");
}

Transform* GeometryParser::ParseTransform(Transform& parent) {
    tokenizer.Consume(TokenKind::Transform);
    const int line = tokenizer.LineNumber();
    tokenizer.Consume(TokenKind::LParen);
    Vec4 rows[4];
    for (Vec4& row : rows) {
        row = ParseVec4();
        tokenizer.Consume(TokenKind::Comma);
    }
    return OpenChild(parent, fromRows(rows[0], rows[1], rows[2], rows[3]), line, "");
}

Transform* GeometryParser::OpenChild(Transform& parent, const Mat4& local, int line,
                                     std::string why) {
    Transform* child = parent.createChild(local);
    // Hits are found through the inverse of the node's matrix: a singular or non-finite one
    // leaves no object under the node to be hit. The warning names the form that does it, once.
    if (why.empty() && !allFinite(local)) {
        why = " has numbers that are not finite";
    } else if (why.empty() && isSingular(local)) {
        why = " is singular (its matrix has determinant 0)";
    }
    const bool seen = allFinite(child->world) && allFinite(child->inverse);
    if (why.empty() && !seen && hidingForms == 0) {
        why = ", together with the transforms around it, has numbers too large or too small";
    }
    if (!why.empty()) {
        Warn(line, "this transform" + why + ", so the objects inside it cannot be seen.");
    }
    if (!why.empty() || !seen) {
        ++hidingForms;
    }
    return child;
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

// The cone is built from its sizes as given (radii by their magnitude); sizes that hide it or
// that it does not use as written are worth a word.
void GeometryParser::WarnAboutConeSizes(GivenSize height, GivenSize bottomRadius,
                                        GivenSize topRadius, int coneLine) {
    for (const auto& [radius, name] :
         {std::pair{bottomRadius, "bottom_radius"}, std::pair{topRadius, "top_radius"}}) {
        if (radius.value < 0.0) {
            Warn(radius.line, "this cone's " + std::string(name) + " is " +
                                  FormatNumber(radius.value) + ", a negative radius; its size " +
                                  FormatNumber(-radius.value) + " is used.");
        }
    }
    if (bottomRadius.value == 0.0 && topRadius.value == 0.0) {
        Warn(coneLine, "both radii of this cone are 0, so it cannot be seen.");
    }
    if (height.value <= 0.0) {
        Warn(height.line, "this cone's height is " + FormatNumber(height.value) +
                              ", not above 0, so its side cannot be seen; turn the cone over "
                              "with rotate instead.");
    }
}

void GeometryParser::ParseCone(Scene& scene, Transform* transform, const ParsedMaterial& material) {
    tokenizer.Consume(TokenKind::Cone);
    const int coneLine = tokenizer.LineNumber();
    tokenizer.Consume(TokenKind::LBrace);
    double height = 1.0, bottomRadius = 1.0, topRadius = 0.0;
    int heightLine = 0, bottomLine = 0, topLine = 0;  // where each size was last given
    bool capped = true;
    ParsedMaterial own;
    for (;;) {
        switch (tokenizer.PeekKind()) {
            case TokenKind::Height:
                heightLine = tokenizer.LineNumber();
                height = ParseScalarAttribute();
                break;
            case TokenKind::BottomRadius:
                bottomLine = tokenizer.LineNumber();
                bottomRadius = ParseScalarAttribute();
                break;
            case TokenKind::TopRadius:
                topLine = tokenizer.LineNumber();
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
                WarnAboutConeSizes({height, heightLine}, {bottomRadius, bottomLine},
                                   {topRadius, topLine}, coneLine);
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
