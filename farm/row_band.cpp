/*
 * Converts band positions between text and numbers, and condenses a render's inputs into a short
 * fingerprint. The parsers move a pointer through the text with readNumber and readLiteral, which
 * advance it only on success, and they accept the text only when nothing is left over.
 * bandNoteText writes the form that parseBandNote reads, so the two must change together.
 */
#include "farm/row_band.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

// Reads a run of decimal digits at `at` into `value`, moving `at` past it.
bool readNumber(const char*& at, const char* end, int& value) {
    // std::from_chars would accept a leading minus sign, so the first character is checked here.
    // No number read this way can be negative.
    if (at == end || *at < '0' || *at > '9') {
        return false;
    }
    const auto [next, error] = std::from_chars(at, end, value);
    // Digits beyond int's range, such as 99999999999, end here.
    if (error != std::errc()) {
        return false;
    }
    at = next;
    return true;
}

// Reads `literal` at `at`, moving past it.
bool readLiteral(const char*& at, const char* end, std::string_view literal) {
    // The length is compared first so that the view below cannot reach past the end.
    if (static_cast<std::size_t>(end - at) < literal.size() ||
        std::string_view(at, literal.size()) != literal) {
        return false;
    }
    at += literal.size();
    return true;
}

}  // namespace

std::optional<RowBand> parseRowBand(const std::string& text) {
    const char* at = text.data();
    const char* end = at + text.size();
    RowBand band;
    // The final test refuses trailing characters: "0-99x" yields 0 and 99 but stops one short of
    // the end.
    if (!readNumber(at, end, band.first) || !readLiteral(at, end, "-") ||
        !readNumber(at, end, band.last) || at != end) {
        return std::nullopt;
    }
    return band;
}

std::string bandNoteText(const BandPlace& place) {
    return "rows " + std::to_string(place.band.first) + "-" + std::to_string(place.band.last) +
           " of " + std::to_string(place.width) + "x" + std::to_string(place.height);
}

std::optional<BandPlace> parseBandNote(const std::string& text) {
    const char* at = text.data();
    const char* end = at + text.size();
    BandPlace place;
    if (!readLiteral(at, end, "rows ") || !readNumber(at, end, place.band.first) ||
        !readLiteral(at, end, "-") || !readNumber(at, end, place.band.last) ||
        !readLiteral(at, end, " of ") || !readNumber(at, end, place.width) ||
        !readLiteral(at, end, "x") || !readNumber(at, end, place.height) || at != end) {
        return std::nullopt;
    }
    // Since first is not negative, first <= last < height also forces the height to be positive.
    if (place.width <= 0 || place.band.first > place.band.last || place.band.last >= place.height) {
        return std::nullopt;
    }
    return place;
}

namespace {

// Seventeen significant digits tell any two different finite doubles apart; 0.1 becomes
// 0.10000000000000001.
void appendNumber(std::string& text, double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.17g", value);
    text += digits;
}

void appendTriple(std::string& text, const char* name, const Vec3& value) {
    text += name;
    text += " = (";
    for (int k = 0; k < 3; ++k) {
        appendNumber(text, value[k]);
        text += k < 2 ? ", " : ");";
    }
}

// The camera attributes as the scene language writes them, in a fixed order.
std::string cameraText(const CameraBlock& block) {
    // Only attributes that are set appear, so omitting one and giving it explicitly produce
    // different texts, even where the picture would be the same.
    std::string text = " --camera ";
    if (block.position) {
        appendTriple(text, "position", *block.position);
    }
    if (block.aim != CameraBlock::Aim::None) {
        appendTriple(text, block.aim == CameraBlock::Aim::LookAt ? "look_at" : "viewdir",
                     block.view);
    }
    if (block.up) {
        appendTriple(text, "updir", *block.up);
    }
    if (block.fieldOfView) {
        text += "fov = ";
        appendNumber(text, *block.fieldOfView);
        text += ";";
    }
    if (block.aspectRatio) {
        text += "aspectratio = ";
        appendNumber(text, *block.aspectRatio);
        text += ";";
    }
    if (block.quaternion) {
        text += "quaternian = (";
        for (int k = 0; k < 4; ++k) {
            appendNumber(text, (*block.quaternion)[k]);
            text += k < 3 ? ", " : ");";
        }
    }
    return text;
}

}  // namespace

std::string renderFingerprint(const std::string& sceneText, const RenderRequest& request) {
    // Embree's structure may differ from the tree in a near tie, so its bands are its own.
    const Accel accel = request.accel;
    // Depth 5 with antialiasing and Accel::Bsp gives a newline and "-r 5 -a -b". Changing the
    // spelling changes the fingerprints, so bands rendered before and after such a change would
    // not merge.
    std::string options = "\n-r " + std::to_string(request.depth) +
                          (request.antialias ? " -a" : " -A") +
                          (accel == Accel::Bsp      ? " -b"
                           : accel == Accel::None ? " -B"
                                                  : " --accel embree");
    // Each only when given: bands rendered without them keep the fingerprints they had.
    if (request.cutoff > 0) {
        options += " --cutoff ";
        appendNumber(options, request.cutoff);
    }
    if (request.camera) {
        options += cameraText(*request.camera);
    }
    std::uint64_t hash = 0xcbf29ce484222325u;
    // as_const gives both pointers the same type, which the braced list needs.
    for (const std::string* text : {&sceneText, &std::as_const(options)}) {
        for (const char c : *text) {
            // Without the cast, a negative char would be sign-extended and flip the upper bits of
            // the hash too. The product wraps modulo 2^64.
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3u;
        }
    }
    // Sixteen digits and the terminating zero; padding with zeros keeps the length fixed.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}
