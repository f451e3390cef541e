#pragma once

#include <optional>
#include <string>

#include "tracer/render_request.h"

// Reads "FIRST-LAST": two row numbers of decimal digits joined by '-', as in "0-99". Nothing
// when the text has any other form or a number is beyond int's range. An empty band such as
// "5-3" is read as it stands; callers refuse it.
std::optional<RowBand> parseRowBand(const std::string& text);

// A band image carries where it belongs in a PNG note under this keyword, with the text
// "rows FIRST-LAST of WIDTHxHEIGHT", so bands can be stacked without trusting their names.
inline constexpr const char* BandNoteKeyword = "ray band";

// Where a band belongs: its rows and the whole picture's size.
struct BandPlace {
    RowBand band;
    int width = 0;
    int height = 0;
};

// A band image also carries, under this keyword, a fingerprint of what made its pixels: the
// scene file's text and the options that change pixels. Bands with different fingerprints are
// not stacked, since they are not parts of one picture.
inline constexpr const char* RenderNoteKeyword = "ray render";

// 16 hexadecimal digits: a 64-bit FNV-1a hash of the scene text followed by the request's
// options that change pixels (depth, antialiasing, structure, cutoff, camera).
std::string renderFingerprint(const std::string& sceneText, const RenderRequest& request);

std::string bandNoteText(const BandPlace& place);
// Nothing when the text is not a note of that form, or its rows are empty or outside the picture.
std::optional<BandPlace> parseBandNote(const std::string& text);
