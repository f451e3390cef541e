#include "scene/shown_name.h"

namespace {

// A byte that continues a UTF-8 character rather than starting one.
bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A UTF-8 character takes at most 4 bytes: past that, stray continuation bytes are cut.
constexpr int MaxContinuation = 3;

}  // namespace

std::string shownName(std::string_view name) {
    if (name.size() <= MaxShownNameBytes) {
        return std::string(name);
    }
    const std::string_view cut = "...";
    const std::size_t kept = MaxShownNameBytes - cut.size();
    std::size_t headEnd = kept - kept / 2;
    std::size_t tailStart = name.size() - kept / 2;
    // Each cut moves to the start of the character it would split, keeping less, not more.
    for (int i = 0; i < MaxContinuation && continues(name[headEnd]); ++i) {
        --headEnd;
    }
    for (int i = 0; i < MaxContinuation && tailStart < name.size() && continues(name[tailStart]);
         ++i) {
        ++tailStart;
    }
    std::string shown(name.substr(0, headEnd));
    shown += cut;
    shown += name.substr(tailStart);
    return shown;
}
