#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>

// The character layer beneath the tokenizer: reads the stream line by line and hands out one
// character at a time. Every line, the last one included, ends with "\n"; NUL follows the end
// of the input.
class LineReader {
public:
    int lastReportedLine = 0;  // last line copied into a syntax-error report

    explicit LineReader(std::istream& in) : input(in) {}

    // Moves to the next character and returns it. Inside a line this is only a step along the
    // buffer; the end of the line and the end of the input take the slow path.
    char Advance() {
        if (position + 1 < line.size()) {
            ++position;
            ++column;
            return line[position];
        }
        return AdvanceToNextLine();
    }

    // The current character and the rest of its line, up to and including the final "\n".
    // Only meaningful while a character of a loaded line is current (not at the end).
    const char* Here() const { return line.data() + position; }
    // Moves `count` characters ahead within the current line and returns the new current
    // character; the caller guarantees that the line's final "\n" is not passed.
    char Skip(std::size_t count) {
        position += count;
        column += static_cast<int>(count);
        return line[position];
    }

    // Line loads attempted so far, the failing one at the end of the input included.
    int LineNumber() const { return lineNumber; }
    // Index of the current character within its line.
    int Column() const { return column; }
    // The last line read plus its "\n".
    const std::string& LineBuffer() const { return line; }
    // The input has ended (a line load failed).
    bool AtEnd() const { return ended; }

    // Marks the current line as the one holding the latest token: its text stays at hand
    // after the reader moves on, so that an error found at the end of the input can show it.
    void MarkTokenLine() { markedLine = lineNumber; }
    // The marked line's number (0 before any mark) and its text with its "\n".
    int MarkedLine() const { return markedLine; }
    const std::string& MarkedLineBuffer() const {
        return markedLine == lineNumber ? line : markedText;
    }

private:
    char AdvanceToNextLine();
    // Reads one line as std::getline does: up to a line end (dropped) or the end of the input;
    // it fails, ending the input, when nothing at all is left.
    void LoadLine();
    // The next piece of the stream into `chunk`; false at its end.
    bool ReadChunk();

    std::istream& input;  // borrowed; the scene loader opens and closes it
    std::string line;
    std::size_t position = 0;
    int column = 0;
    int lineNumber = 0;
    bool loaded = false;
    bool ended = false;
    int markedLine = 0;
    std::string markedText;  // the marked line's text once the reader has left it
    // The stream is read ahead in large pieces through its buffer, which costs far less than
    // a std::getline per line; lines are cut from the piece held here.
    std::unique_ptr<char[]> chunk;
    std::size_t chunkStart = 0;  // the unread part: [chunkStart, chunkEnd)
    std::size_t chunkEnd = 0;
    bool streamEnded = false;
};
