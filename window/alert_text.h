#pragma once

#include <string>

// Texts of the windowed front end's alert boxes, kept apart from the widgets so they can be
// tested.

// The alert for a scene file that failed to load: the message as the tracer gives it (for a
// syntax error the source line, a caret under the token and the reason), after a first line
// naming the file, unless the message names it already:
// "The scene file '<path>' could not be loaded:", an empty line, then the message.
std::string sceneLoadAlert(const std::string& path, const std::string& message);

// The text as an FLTK label shows it literally. A label draws "@" followed by a name as a
// symbol and drops the rest of the line, so a quoted scene line holding "@" would be cut short
// and its caret left pointing past it; "@@" draws one "@".
std::string literalLabel(const std::string& text);
