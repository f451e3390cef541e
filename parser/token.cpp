/*
 * Translates between token kinds, their display names and keyword texts, and supplies the default
 * accessors and the printing of tokens. One array of names, indexed by kind code, feeds the other
 * tables: the keyword map and the keyword list both take its tail and add the two synonyms. Each
 * table is built on first use and only read afterwards, so calls may come in any order. Printing
 * goes through the virtual ToString, so a token class overrides only that to change its output.
 */
#include "parser/token.h"

#include <array>
#include <iostream>
#include <locale>
#include <map>
#include <sstream>
#include <vector>

#include "parser/parser_exceptions.h"

namespace {

// One more than the highest code, LookAt = 59. A new kind needs its name at the index equal to its
// code; a name short would still compile and leave an empty string at the end.
constexpr int KindCount = 60;

// Display names indexed by code; code 0 stands for no kind.
const std::array<std::string, KindCount>& kindNames() {
    static const std::array<std::string, KindCount> names = {
        "Unknown token type",
        "EOF",
        "QOV-raytracer",
        "Identifier",
        "Scalar",
        "true",
        "false",
        "Left paren",
        "Right paren",
        "Left brace",
        "Right brace",
        "Comma",
        "Equals",
        "Semicolon",
        "camera",
        "point_light",
        "directional_light",
        "ambient_light",
        "constant_attenuation_coeff",
        "linear_attenuation_coeff",
        "quadratic_attenuation_coeff",
        "sphere",
        "box",
        "square",
        "cylinder",
        "cone",
        "trimesh",
        "position",
        "viewdir",
        "updir",
        "aspectratio",
        "fov",
        "color",
        "direction",
        "capped",
        "height",
        "bottom_radius",
        "top_radius",
        "quaternian",
        "points",
        "normals",
        "materials",
        "faces",
        "gennormals",
        "translate",
        "scale",
        "rotate",
        "transform",
        "material",
        "emissive",
        "ambient",
        "specular",
        "reflective",
        "diffuse",
        "transmissive",
        "shininess",
        "index",
        "name",
        "map",
        "look_at",
    };
    return names;
}

// The 46 keywords of codes 14 to 59, the magic word, true, false and two synonyms.
const std::map<std::string, TokenKind>& keywordTable() {
    static const std::map<std::string, TokenKind> table = [] {
        std::map<std::string, TokenKind> t;
        const auto& names = kindNames();
        // Starting at code 14 keeps display names such as "Comma" or "Left paren" from becoming
        // keywords.
        for (int code = static_cast<int>(TokenKind::Camera); code < KindCount; ++code) {
            t.emplace(names[code], static_cast<TokenKind>(code));
        }
        t.emplace("QOV-raytracer", TokenKind::MagicWord);
        t.emplace("true", TokenKind::True);
        t.emplace("false", TokenKind::False);
        // Synonyms share a kind, so messages show the main spelling: "colour" is reported as
        // "color".
        t.emplace("colour", TokenKind::Color);
        t.emplace("polymesh", TokenKind::Trimesh);
        return t;
    }();
    return table;
}

}  // namespace

const std::vector<std::string>& KeywordTexts() {
    static const std::vector<std::string> texts = [] {
        const auto& names = kindNames();
        std::vector<std::string> t = {names[static_cast<int>(TokenKind::MagicWord)],
                                      names[static_cast<int>(TokenKind::True)],
                                      names[static_cast<int>(TokenKind::False)]};
        t.insert(t.end(), names.begin() + static_cast<int>(TokenKind::Camera), names.end());
        // These repeat the synonyms in keywordTable and must be kept in step with them.
        t.insert(t.end(), {"colour", "polymesh"});
        return t;
    }();
    return texts;
}

const std::string& KindName(TokenKind kind) {
    const int code = static_cast<int>(kind);
    const auto& names = kindNames();
    // The range test comes before the indexing, so a value cast from 60 or -1 yields names[0].
    return (code >= 1 && code < KindCount) ? names[code] : names[0];
}

TokenKind LookupKeyword(const std::string& text) {
    const auto& table = keywordTable();
    auto found = table.find(text);
    return found == table.end() ? TokenKind::None : found->second;
}

// Default for kinds without text; IdentToken overrides it.
std::string Token::Ident() const { throw ParserFatalException("not an IdentToken"); }

double Token::Value() const { throw ParserFatalException("not a ScalarToken"); }

void Token::Print() const { Print(std::cout); }

void Token::Print(std::ostream& out) const { out << ToString(); }

std::string Token::ToString() const { return KindName(Kind); }

std::string IdentToken::ToString() const { return KindName(Kind) + ": \"" + text + "\""; }

std::string ScalarToken::ToString() const { return KindName(Kind) + ": " + FormatNumber(value); }

std::string FormatNumber(double value) {
    std::ostringstream out;
    // A new stream takes the global locale, which could write 1.5 as "1,5".
    out.imbue(std::locale::classic());
    // Six digits can lose precision: 1234567 becomes "1.23457e+06".
    out << value;
    return out.str();
}
