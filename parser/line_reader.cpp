#include "parser/line_reader.h"

char LineReader::Advance() {
    // The very first advance always loads, and delivers the "\n" of an empty input.
    if (!loaded) {
        loaded = true;
        LoadLine();
        return line[0];
    }
    if (input.fail()) {
        return '\0';
    }
    ++position;
    ++column;
    if (position < line.size()) {
        return line[position];
    }
    LoadLine();
    return input.fail() ? '\0' : line[0];
}

void LineReader::LoadLine() {
    if (!std::getline(input, line)) {
        line.clear();
    }
    line += '\n';
    position = 0;
    column = 0;
    ++lineNumber;
}
