#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Kinds of scene-file tokens. Code 0 is no kind: the keyword lookup answers it for a text
// that is no keyword. Codes 14 and up are the keywords, displayed as themselves.
enum class TokenKind : std::int32_t {
    None = 0,
    EndOfFile = 1,
    MagicWord = 2,  // "QOV-raytracer"
    Ident = 3,
    Scalar = 4,
    True = 5,
    False = 6,
    LParen = 7,
    RParen = 8,
    LBrace = 9,
    RBrace = 10,
    Comma = 11,
    Equals = 12,
    Semicolon = 13,
    Camera = 14,
    PointLight = 15,
    DirectionalLight = 16,
    AmbientLight = 17,
    ConstantAttenuationCoeff = 18,
    LinearAttenuationCoeff = 19,
    QuadraticAttenuationCoeff = 20,
    Sphere = 21,
    Box = 22,
    Square = 23,
    Cylinder = 24,
    Cone = 25,
    Trimesh = 26,
    Position = 27,
    Viewdir = 28,
    Updir = 29,
    Aspectratio = 30,
    Fov = 31,
    Color = 32,
    Direction = 33,
    Capped = 34,
    Height = 35,
    BottomRadius = 36,
    TopRadius = 37,
    Quaternian = 38,
    Points = 39,
    Normals = 40,
    Materials = 41,
    Faces = 42,
    Gennormals = 43,
    Translate = 44,
    Scale = 45,
    Rotate = 46,
    Transform = 47,
    Material = 48,
    Emissive = 49,
    Ambient = 50,
    Specular = 51,
    Reflective = 52,
    Diffuse = 53,
    Transmissive = 54,
    Shininess = 55,
    Index = 56,
    Name = 57,
    Map = 58,
    LookAt = 59,
};

// Display name of a kind, used in error messages; "Unknown token type" outside 1 to 59.
const std::string& KindName(TokenKind kind);

// The kind of a keyword (exact, case-sensitive match), or TokenKind::None.
TokenKind LookupKeyword(const std::string& text);

// The text of every keyword, in the order of their kinds, the synonyms "colour" and
// "polymesh" last.
const std::vector<std::string>& KeywordTexts();

// A token handed out by the tokenizer; keywords, punctuation and EOF carry no further data.
class Token {
public:
    TokenKind Kind;

    explicit Token(TokenKind kind) : Kind(kind) {}
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    // The identifier text; throws ParserFatalException on any other token.
    virtual std::string Ident() const;
    // The number; throws ParserFatalException on any other token.
    virtual double Value() const;
    // Writes ToString to standard output.
    virtual void Print() const;
    virtual void Print(std::ostream& out) const;
    virtual std::string ToString() const;
    virtual ~Token() = default;
};

// An identifier that is no keyword, or any quoted string.
class IdentToken : public Token {
public:
    explicit IdentToken(std::string text) : Token(TokenKind::Ident), text(std::move(text)) {}

    std::string Ident() const override { return text; }
    std::string ToString() const override;
    ~IdentToken() override = default;

private:
    std::string text;
};

class ScalarToken : public Token {
public:
    explicit ScalarToken(double value) : Token(TokenKind::Scalar), value(value) {}

    double Value() const override { return value; }
    std::string ToString() const override;

private:
    double value;
};

// A double in the default formatting of a text stream (six significant digits).
std::string FormatNumber(double value);
