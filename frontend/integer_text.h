#pragma once

// Reads an integer the way atoi does (leading blanks, a sign, digits; 0 when no number starts
// the text, or for null), except that values beyond int's range saturate instead of being
// undefined. Used for command-line values and the typed JPEG quality.
int readInteger(const char* text);
