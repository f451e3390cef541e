#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "parser/value_reader.h"
#include "scene/material.h"

class KeptPlace;
class Scene;

// A material of the scene file and the name it goes by there (empty for none): the name of the
// named body that made it, or the name it was referred to by. A body without a name of its own
// keeps the name of the material it is built on only when it changes no channel.
struct ParsedMaterial {
    std::unique_ptr<Material> material;
    std::string name;

    // A copy for another owner.
    ParsedMaterial copy() const { return {std::make_unique<Material>(*material), name}; }
};

// Material statements and bodies, their channels, and the named materials of one file.
class MaterialParser : protected ValueReader {
public:
    // Warnings go to the end of `warnings`. baseDirectory: the scene file's directory,
    // prefixed to colour texture file names and where scalar texture file names are looked
    // for when the working folder lacks them.
    MaterialParser(Tokenizer& tokenizer, std::vector<std::string>& warnings,
                   std::string baseDirectory);

    // Each returns a new material built on `base`, with its name.
    ParsedMaterial ParseMaterialStatement(Scene& scene, const ParsedMaterial& base);
    ParsedMaterial ParseMaterialBody(Scene& scene, const ParsedMaterial& base);

private:
    MaterialValue ParseColorChannel(Scene& scene);
    MaterialValue ParseScalarChannel(Scene& scene);
    std::string ScalarMapPath(const std::string& fileName, std::string& alsoLookedAt) const;
    TextureMap* LoadMap(Scene& scene, const std::string& path, const KeptPlace& at,
                        const std::string& alsoLookedAt = {});

    std::map<std::string, Material> MaterialTable;  // named materials of this file
    std::vector<std::string>& warnings;
    std::string baseDirectory;
};
