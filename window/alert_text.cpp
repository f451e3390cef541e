/*
 * Prepares alert text in two steps: sceneLoadAlert adds the file's name, then literalLabel escapes
 * the result for the widget.
 */
#include "window/alert_text.h"

std::string sceneLoadAlert(const std::string& path, const std::string& message) {
    // A plain substring search: the path anywhere in the message counts.
    if (message.find(path) != std::string::npos) {
        return message;
    }
    return "The scene file '" + path + "' could not be loaded:\n\n" + message;
}

std::string literalLabel(const std::string& text) {
    std::string label;
    label.reserve(text.size());
    for (char c : text) {
        label += c;
        if (c == '@') {
            label += '@';
        }
    }
    return label;
}
