// The scene language reference (docs/scene-language.md) says what the parser does: its
// examples parse, its error examples fail with the message printed beside them, its keyword
// index is the tokenizer's keyword table, and its messages table is the parser's messages.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parse_helpers.h"
#include "parser/token.h"
#include "reference_doc.h"

namespace {

namespace fs = std::filesystem;

// Examples name "textures/..." maps for both kinds of channel: colour maps are looked up
// beside the scene (the base folder ".") and scalar maps from the working folder, so both
// are read from inside scenes/.
class InScenesFolder {
public:
    InScenesFolder() : previous(fs::current_path()) { fs::current_path(RAY_SCENES_DIR); }
    ~InScenesFolder() { fs::current_path(previous); }
    InScenesFolder(const InScenesFolder&) = delete;
    InScenesFolder& operator=(const InScenesFolder&) = delete;

private:
    fs::path previous;
};

// A table message as a pattern: each "<placeholder>" stands for any text.
std::regex messagePattern(const std::string& message) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    std::string pattern;
    std::size_t at = 0;
    for (std::size_t open; (open = message.find('<', at)) != std::string::npos;) {
        pattern += std::regex_replace(message.substr(at, open - at), special, R"(\$&)") + ".+";
        at = message.find('>', open) + 1;
    }
    pattern += std::regex_replace(message.substr(at), special, R"(\$&)");
    return std::regex(pattern);
}

// The literal parts of a table message, between its placeholders.
std::vector<std::string> literalParts(const std::string& message) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t open; (open = message.find('<', at)) != std::string::npos;) {
        parts.push_back(message.substr(at, open - at));
        at = message.find('>', open) + 1;
    }
    parts.push_back(message.substr(at));
    return parts;
}

// The string literals of source text from `at` to the end of the call or statement that
// starts there (the first ")" or ";" outside literals and nested parentheses), each run of
// adjacent literals joined as the compiler joins them.
std::vector<std::string> literalsFrom(const std::string& code, std::size_t at) {
    std::vector<std::string> literals;
    bool joining = false;  // only white space since the last literal ended
    int depth = 0;
    for (std::size_t i = at; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            std::string text;
            for (++i; code[i] != '"'; ++i) {
                if (code[i] == '\\') {
                    ++i;  // an escaped character counts as itself
                }
                text += code[i];
            }
            if (joining) {
                literals.back() += text;
            } else {
                literals.push_back(text);
            }
            joining = true;
            continue;
        }
        if (c == '\'') {
            i = code.find('\'', i + (code[i + 1] == '\\' ? 3 : 2));
        } else if (c == '(') {
            ++depth;
        } else if ((c == ')' && --depth <= 0) || (c == ';' && depth == 0)) {
            break;
        }
        joining = joining && std::isspace(static_cast<unsigned char>(c));
    }
    return literals;
}

// The message literals of the sources a scene file's messages come from: the parser, the
// camera block, the mesh check and the texture loader. A message is a literal in the argument
// of a call that raises one, or in a statement returning text (the mesh check returns its
// message, the tokenizer builds its "unexpected character" one in a helper).
std::vector<std::string> sourceMessageLiterals() {
    std::vector<fs::path> files = {fs::path(RAY_SOURCE_DIR) / "geometry/trimesh.cpp",
                                   fs::path(RAY_SOURCE_DIR) / "scene/camera_block.cpp",
                                   fs::path(RAY_SOURCE_DIR) / "scene/texture_map.cpp"};
    for (const fs::directory_entry& entry : fs::directory_iterator(RAY_SOURCE_DIR "/parser")) {
        if (entry.path().extension() == ".cpp") {
            files.push_back(entry.path());
        }
    }
    const std::regex site(
        R"(\b(SyntaxError|KeywordExpected|SyntaxErrorException|ParserException|)"
        R"(PlacedParserException|ParserFatalException|TextureMapException)\(|\breturn ")");
    std::vector<std::string> literals;
    for (const fs::path& file : files) {
        const std::string code = readFile(file);
        for (auto m = std::sregex_iterator(code.begin(), code.end(), site);
             m != std::sregex_iterator(); ++m) {
            const std::size_t start = static_cast<std::size_t>(m->position()) +
                                      (m->str()[0] == 'r' ? 7 : m->length() - 1);
            for (const std::string& literal : literalsFrom(code, start)) {
                literals.push_back(literal);
            }
        }
    }
    return literals;
}

// Messages that guard the parser's own consistency: no scene file reaches them, so the
// reference does not list them.
const std::set<std::string> internalMessages = {
    "not an IdentToken", "not a ScalarToken", "didn't get a token",
    "trying to UnGet more than one token", "Unrecognized geometry type."};

}  // namespace

TEST(SceneReference, ExamplesParseAndErrorExamplesGiveTheirMessage) {
    const InScenesFolder inScenes;
    const std::vector<std::string> table = firstColumnCode("MESSAGES");
    int errors = 0;
    for (const ReferenceSnippet& snippet : referenceSnippets()) {
        SCOPED_TRACE("example at docs/scene-language.md:" + std::to_string(snippet.line));
        const ParseOutcome outcome = parseOutcome(asSceneFile(snippet), ".");
        if (snippet.kind != "ray-error") {
            EXPECT_EQ(outcome.failure, Failure::None) << outcome.message;
            continue;
        }
        ++errors;
        ASSERT_FALSE(snippet.message.empty()) << "no \"Message: `...`\" line after the block";
        EXPECT_NE(outcome.failure, Failure::None);
        EXPECT_EQ(outcome.message, snippet.message);
        bool listed = false;
        for (const std::string& row : table) {
            listed = listed || std::regex_match(snippet.message, messagePattern(row));
        }
        EXPECT_TRUE(listed) << "not in the messages table: " << snippet.message;
    }
    EXPECT_GT(errors, 0);
}

TEST(SceneReference, KeywordIndexIsTheTokenizersKeywordTable) {
    // The table's keywords: every kind name the lookup gives back as that kind, and the
    // synonyms, which only the table's source names.
    std::set<std::string> keywords;
    for (int code = 1; code < 256; ++code) {
        const auto kind = static_cast<TokenKind>(code);
        if (LookupKeyword(KindName(kind)) == kind) {
            keywords.insert(KindName(kind));
        }
    }
    const std::string tokenSource = readFile(RAY_SOURCE_DIR "/parser/token.cpp");
    const std::regex synonym(R"re(t\.emplace\("([^"]+)")re");
    for (auto m = std::sregex_iterator(tokenSource.begin(), tokenSource.end(), synonym);
         m != std::sregex_iterator(); ++m) {
        keywords.insert((*m)[1]);
    }
    EXPECT_TRUE(keywords.count("polymesh") && keywords.count("colour") && keywords.count("camera"));

    const std::vector<std::string> index = firstColumnCode("KEYWORDS");
    const std::set<std::string> documented(index.begin(), index.end());
    EXPECT_EQ(documented, keywords);
    for (const std::string& word : documented) {
        EXPECT_NE(LookupKeyword(word), TokenKind::None) << word;
    }
}

// Both ways, by text: every literal part of every table message is (part of) a message
// literal of the sources, so no message is invented; and every message literal of the
// sources is part of the table's text, so none is missing. Placeholders in the table stand
// for the values the code inserts between its literals.
TEST(SceneReference, MessagesTableIsTheParsersMessages) {
    const std::vector<std::string> table = firstColumnCode("MESSAGES");
    ASSERT_FALSE(table.empty());
    const std::vector<std::string> literals = sourceMessageLiterals();
    ASSERT_FALSE(literals.empty());

    for (const std::string& row : table) {
        for (const std::string& part : literalParts(row)) {
            bool found = part.empty();
            for (const std::string& literal : literals) {
                found = found || literal.find(part) != std::string::npos;
            }
            EXPECT_TRUE(found) << "\"" << part << "\" of \"" << row << "\" is in no message";
        }
    }

    std::string tableText;
    for (const std::string& row : table) {
        tableText += row + "\n";
    }
    for (const std::string& literal : literals) {
        if (!internalMessages.count(literal)) {
            EXPECT_NE(tableText.find(literal), std::string::npos)
                << "missing from the messages table: \"" << literal << "\"";
        }
    }
}
