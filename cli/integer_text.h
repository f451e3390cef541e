#pragma once

#include <optional>

// Reads an integer the way atoi does (leading blanks, a sign, digits; 0 when no number starts
// the text, or for null), except that values beyond int's range saturate instead of being
// undefined. Used for the typed JPEG quality.
int readInteger(const char* text);

// Reads a whole decimal number: an optional sign and digits, nothing before or after them (no
// blanks, fraction or exponent). Values beyond int's range are clamped to it. Nothing when the
// text is not such a number, or null. Used for the command line's numeric values.
std::optional<int> readWholeNumber(const char* text);
