#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "parser/value_reader.h"
#include "scene/material.h"

class Scene;

// Material statements and bodies, their channels, and the named materials of one file.
class MaterialParser : protected ValueReader {
public:
    // Warnings go to the end of `warnings`. baseDirectory: the scene file's directory,
    // prefixed to colour texture file names and where scalar texture file names are looked
    // for when the working folder lacks them.
    MaterialParser(Tokenizer& tokenizer, std::vector<std::string>& warnings,
                   std::string baseDirectory);

    // Each returns a new material built on `base`.
    std::unique_ptr<Material> ParseMaterialStatement(Scene& scene, const Material& base);
    std::unique_ptr<Material> ParseMaterialBody(Scene& scene, const Material& base);

private:
    MaterialValue ParseColorChannel(Scene& scene);
    MaterialValue ParseScalarChannel(Scene& scene);
    std::string ScalarMapPath(const std::string& fileName) const;

    std::map<std::string, Material> MaterialTable;  // named materials of this file
    std::vector<std::string>& warnings;
    std::string baseDirectory;
};
