#pragma once

// Reads the scene language reference (docs/scene-language.md) for the tests that hold it to
// the program: its example blocks, its messages table and its keyword index; and the example
// blocks of the README.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A fenced block whose info string starts with "ray": "ray" (parses), "ray-picture NAME"
// (parses; its picture is docs/pictures/NAME.png, or docs/pictures/readme/NAME.png for the
// README's) or "ray-error" (fails with `message`, given on the "Message: `...`" line after the
// block).
struct ReferenceSnippet {
    std::string kind;
    std::string name;
    std::string text;
    std::string message;
    int line = 0;  // of the opening fence, for failure reports
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string readReference() { return readFile(RAY_DOCS_DIR "/scene-language.md"); }

inline std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::istringstream in(readFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> referenceLines() {
    return fileLines(RAY_DOCS_DIR "/scene-language.md");
}

// The "ray..." blocks of a Markdown file: the reference's, or the README's.
inline std::vector<ReferenceSnippet> markdownSnippets(const std::filesystem::path& path) {
    const std::vector<std::string> lines = fileLines(path);
    std::vector<ReferenceSnippet> snippets;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("```ray", 0) != 0) {
            continue;
        }
        ReferenceSnippet s;
        s.line = static_cast<int>(i + 1);
        std::istringstream info(lines[i].substr(3));
        info >> s.kind >> s.name;
        for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) {
            s.text += lines[i] + "\n";
        }
        const std::string prefix = "Message: `";
        if (s.kind == "ray-error" && i + 1 < lines.size() && lines[i + 1].rfind(prefix, 0) == 0 &&
            lines[i + 1].back() == '`') {
            s.message = lines[i + 1].substr(prefix.size(), lines[i + 1].size() - prefix.size() - 1);
        }
        snippets.push_back(s);
    }
    return snippets;
}

inline std::vector<ReferenceSnippet> referenceSnippets() {
    return markdownSnippets(RAY_DOCS_DIR "/scene-language.md");
}

// The snippet as a whole file: examples without the header line are read after one.
inline std::string asSceneFile(const ReferenceSnippet& snippet) {
    return snippet.text.rfind("QOV-raytracer", 0) == 0 ? snippet.text
                                                       : "QOV-raytracer 1.1\n" + snippet.text;
}

// The backticked words of the first column of the table in the section titled `heading`.
inline std::vector<std::string> firstColumnCode(const std::string& heading) {
    std::vector<std::string> words;
    bool inSection = false;
    bool inFence = false;  // a "# " line inside a fenced block is no heading
    for (const std::string& line : referenceLines()) {
        if (line.rfind("```", 0) == 0) {
            inFence = !inFence;
            continue;
        }
        if (!inFence && line.rfind("# ", 0) == 0) {
            inSection = line == "# " + heading;
            continue;
        }
        if (!inSection || line.rfind("| ", 0) != 0) {
            continue;
        }
        const std::string cell = line.substr(2, line.find(" |", 1) - 2);
        for (std::size_t open = cell.find('`'); open != std::string::npos;) {
            const std::size_t close = cell.find('`', open + 1);
            words.push_back(cell.substr(open + 1, close - open - 1));
            open = cell.find('`', close + 1);
        }
    }
    return words;
}
