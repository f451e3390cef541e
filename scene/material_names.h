#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The scene file's names of the materials objects were given, by the object's index in the
// scene's object list; only named ones are kept. Beside the objects rather than in Material,
// which hits copy (a mesh's blended vertex materials) and every face would carry.
class MaterialNames {
public:
    // Records (or replaces) the name of object `index`'s material.
    void set(std::size_t index, std::string name) {
        auto at = std::lower_bound(entries.begin(), entries.end(), index, before);
        if (at != entries.end() && at->first == index) {
            at->second = std::move(name);
        } else {
            entries.emplace(at, index, std::move(name));  // objects come in order: the end
        }
    }
    // The name, or null when the object's material has none.
    const std::string* find(std::size_t index) const {
        auto at = std::lower_bound(entries.begin(), entries.end(), index, before);
        return at != entries.end() && at->first == index ? &at->second : nullptr;
    }
    std::size_t size() const { return entries.size(); }

private:
    static bool before(const std::pair<std::size_t, std::string>& entry, std::size_t index) {
        return entry.first < index;
    }
    std::vector<std::pair<std::size_t, std::string>> entries;  // by index
};
