/*
 * Default output: warnings on standard error, probe lines on standard output.
 */
#include "tracer/reporter.h"

#include <cstdio>
#include <iostream>

void Reporter::warn(const std::string& message) { std::cerr << message << std::endl; }

void Reporter::probeLine(const char* text) { std::puts(text); }
