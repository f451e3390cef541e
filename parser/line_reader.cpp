#include "parser/line_reader.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t ChunkSize = std::size_t{1} << 16;

// The UTF-8 byte-order mark some editors put at the start of a text file.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// Reached at the very first advance, past the end of a line, and at the end of the input
// (where the buffer holds "\n" alone and the position stays at it).
char LineReader::AdvanceToNextLine() {
    // The very first advance always loads, and delivers the "\n" of an empty input.
    if (!loaded) {
        loaded = true;
        LoadLine();
        return line[0];
    }
    if (ended) {
        return '\0';
    }
    ++position;
    ++column;
    if (position < line.size()) {
        return line[position];
    }
    LoadLine();
    return ended ? '\0' : line[0];
}

void LineReader::LoadLine() {
    if (lineNumber == markedLine && lineNumber != 0) {
        markedText.swap(line);  // keeps the marked line; its old buffer is reused below
    }
    line.clear();
    bool taken = false;  // characters were taken from the stream, a line end included
    for (;;) {
        if (chunkStart == chunkEnd && !ReadChunk()) {
            break;
        }
        const char* begin = chunk.get() + chunkStart;
        const std::size_t available = chunkEnd - chunkStart;
        const auto* lineEnd = static_cast<const char*>(std::memchr(begin, '\n', available));
        taken = true;
        if (lineEnd) {
            line.append(begin, lineEnd);
            chunkStart += static_cast<std::size_t>(lineEnd - begin) + 1;
            break;
        }
        line.append(begin, available);
        chunkStart = chunkEnd;
    }
    if (!taken) {
        ended = true;
    }
    if (lineNumber == 0 && line.starts_with(ByteOrderMark)) {
        line.erase(0, ByteOrderMark.size());  // not part of the text: columns count after it
    }
    line += '\n';
    position = 0;
    column = 0;
    ++lineNumber;
}

bool LineReader::ReadChunk() {
    // A stream already failed or ended when handed over yields no line, as with getline.
    if (!streamEnded && !chunk && !input.good()) {
        streamEnded = true;
    }
    std::streambuf* source = input.rdbuf();
    if (streamEnded || !source) {
        streamEnded = true;
        return false;
    }
    if (!chunk) {
        chunk = std::make_unique_for_overwrite<char[]>(ChunkSize);
    }
    const std::streamsize count = source->sgetn(chunk.get(), ChunkSize);
    chunkStart = 0;
    chunkEnd = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (chunkEnd == 0) {
        streamEnded = true;
        return false;
    }
    return true;
}
