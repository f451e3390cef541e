#pragma once

#include <string>
#include <string_view>

// Hints for misspelt keywords ("pointlight" for "point_light"), shown after the message of a
// syntax error where a word stands that is no keyword but a keyword was expected.

// The edit distance of `a` and `b` (insertions, deletions, substitutions and swaps of two
// neighbouring characters, each one edit; the optimal string alignment distance), or
// limit + 1 when it is greater than `limit`.
int EditDistance(std::string_view a, std::string_view b, int limit);

// The keyword `word` most likely stands for: the nearest keyword within two edits, if
// fewer edits than `word` has characters (so that "x" suggests no "box"); of keywords
// equally near, the first of KeywordTexts. Empty when there is none.
std::string NearestKeyword(std::string_view word);

// "Did you mean '<keyword>'?" for NearestKeyword(word), or empty when it has none.
std::string KeywordHint(std::string_view word);
