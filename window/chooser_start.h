#pragma once

#include <string>

// Where the file dialogs of the File menu start, so that they open beside the files the user
// works on instead of the toolkit's "Recently Used" list.

// The absolute folder that holds `filePath` (a relative path counts from the working folder);
// the working folder itself for an empty path (no scene file yet).
std::string folderOf(const std::string& filePath);

// The file name Save Image proposes: the scene file's name with ".png" in place of its
// extension ("scenes/showcase.ray" gives "showcase.png"); empty without a scene file.
std::string imageNameFor(const std::string& scenePath);
