#pragma once

#include <string>
#include <vector>

#include "math/matrix.h"
#include "parser/material_parser.h"
#include "parser/trimesh_parser.h"
#include "parser/value_reader.h"

class Scene;
class Transform;

// Groups, transform forms and geometry blocks: the objects hang from a transform node and
// inherit a material.
class GeometryParser : protected ValueReader {
public:
    // Groups and transform forms nested deeper than this are refused, so that no input can
    // overflow the stack of the loading thread: this many load, with their geometry inside
    // the deepest. One level takes under 1 KB of stack even at -O0 with sanitizers, so the
    // limit needs about 1 MB at most.
    static constexpr int MaxNestingDepth = 1000;

    // Warnings go to the end of `warnings`. makeMeshFaces: see TrimeshParser.
    GeometryParser(Tokenizer& tokenizer, MaterialParser& materials,
                   std::vector<std::string>& warnings, bool makeMeshFaces = true);

    // "{" or a keyword that starts a geometry block or a transform form.
    static bool StartsTransformableElement(TokenKind kind);

    // A group, a transform form or a geometry block, with everything nested in it.
    void ParseTransformableElement(Scene& scene, Transform* transform,
                                   const ParsedMaterial& material);

private:
    void ParseGroup(Scene& scene, Transform* transform, const ParsedMaterial& material);
    void ParseGeometry(Scene& scene, Transform* transform, const ParsedMaterial& material);
    // Transform forms up to their element: read the numbers, return the new child node.
    Transform* ParseTranslate(Transform& parent);
    Transform* ParseRotate(Transform& parent);
    Transform* ParseScale(Transform& parent);
    Transform* ParseTransform(Transform& parent);
    // Creates the child node placed by `local` for the form read on `line`, warning when the
    // node hides its objects. `why`: what is wrong with the form's matrix, to follow "this
    // transform" in the warning (such as " is singular (a scale of 0)"), or empty.
    Transform* OpenChild(Transform& parent, const Mat4& local, int line, std::string why);
    void ParsePrimitive(Scene& scene, Transform* transform, const ParsedMaterial& material);
    void ParseCone(Scene& scene, Transform* transform, const ParsedMaterial& material);
    struct GivenSize {
        double value;
        int line;  // of its attribute
    };
    void WarnAboutConeSizes(GivenSize height, GivenSize bottomRadius, GivenSize topRadius,
                            int coneLine);

    void Warn(int line, const std::string& text);

    MaterialParser& materials;
    TrimeshParser meshes;
    std::vector<std::string>& warnings;
    int nestingDepth = 0;  // transformable elements currently open
    int hidingForms = 0;   // open transform forms whose objects cannot be seen
};
