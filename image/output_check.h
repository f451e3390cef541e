#pragma once

#include <string>

// Why an image could not be written to `path`, found before any work is done and without
// creating or changing anything: the folder is missing or cannot be written, or the path names
// a folder; for standard output, what standardOutputProblem finds. Empty when writing looks
// possible. The reason is a sentence in plain words.
std::string outputProblem(const std::string& path);

// Why standard output cannot take an image: it is closed, read-only, a terminal, or a pipe
// whose reader has gone. Empty when it can.
std::string standardOutputProblem();

// The report's first line when an image cannot be written to `path`.
std::string unableToWriteImage(const std::string& path);
