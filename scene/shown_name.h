#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A name from a scene file (a material's, a texture file's) as messages quote it. Names may
// be of any length; one longer than MaxShownNameBytes shows its start and its end with "..."
// between them, at most MaxShownNameBytes bytes in all, so that a message stays readable
// whatever the file holds. The cuts fall between UTF-8 characters; bytes that are not text
// are left for the message's printable form to escape.
inline constexpr std::size_t MaxShownNameBytes = 200;

std::string shownName(std::string_view name);
