#pragma once

#include <cstddef>
#include <istream>
#include <string>

// The character layer beneath the tokenizer: reads the stream line by line and hands out one
// character at a time. Every line, the last one included, ends with "\n"; NUL follows the end
// of the input.
class LineReader {
public:
    int lastReportedLine = 0;  // last line copied into a syntax-error report

    explicit LineReader(std::istream& in) : input(in) {}

    // Moves to the next character and returns it.
    char Advance();

    // Line loads attempted so far, the failing one at the end of the input included.
    int LineNumber() const { return lineNumber; }
    // Index of the current character within its line.
    int Column() const { return column; }
    // The last line read plus its "\n".
    const std::string& LineBuffer() const { return line; }
    // The input has ended (a line load failed).
    bool AtEnd() const { return input.fail(); }

private:
    void LoadLine();

    std::istream& input;  // borrowed; the scene loader opens and closes it
    std::string line;
    std::size_t position = 0;
    int column = 0;
    int lineNumber = 0;
    bool loaded = false;
};
