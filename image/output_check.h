#pragma once

#include <string>

// Why an image could not be written to `path`, found before any work is done and without
// creating or changing anything: the folder is missing or cannot be written, or the path names
// a folder. Empty when writing looks possible. The reason is a sentence in plain words.
std::string outputProblem(const std::string& path);

// The report's first line when an image cannot be written to `path`.
std::string unableToWriteImage(const std::string& path);
