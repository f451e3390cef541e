/*
 * Installs a replacement for FLTK's fatal error handler, which takes effect only for errors raised
 * after explainFatalErrors() has run.
 */
#include "window/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <FL/Fl.H>

namespace {

constexpr const char* NoDisplay = "Can't open display";

void onFatalError(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    // Tests the unexpanded format, so the arguments cannot affect the match.
    if (std::strncmp(format, NoDisplay, std::strlen(NoDisplay)) == 0) {
        std::fputs(
            "The window needs a display (an X server, named by DISPLAY). Without one, render "
            "a scene with: ray [options] scene.ray image.png (ray --help lists the options).\n",
            stderr);
    }
    // FLTK relies on Fl::fatal not returning.
    std::exit(1);
}

}  // namespace

void explainFatalErrors() { Fl::fatal = onFatalError; }
