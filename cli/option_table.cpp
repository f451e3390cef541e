/*
 * Keeps the command line's options in one constant table and derives from it the string of
 * one-letter options, the lookup of long names, the usage text and the list of render options. A
 * row added to the table therefore reaches all four without further edits here. The functions walk
 * the rows in table order, and a row with a null spelling contributes only to the usage text.
 */
#include "cli/option_table.h"

#include <array>

#include "tracer/ray_cutoff.h"

namespace {

// The size must match the number of rows: with too few, the array is padded with entries whose
// usage is null, which usageText would append to a string.
constexpr std::array<OptionEntry, 21> Options = {{
    {"-r", true, true, "  -r <#>      set recursion level (default {depth})"},
    {"-w", true, true, "  -w <#>      set output image width (default {width})"},
    {"-b", false, true, "  -b          enable BSP tree acceleration (default)"},
    {"-B", false, true, "  -B          disable BSP tree acceleration"},
    {"-a", false, true, "  -a          enable antialiasing"},
    {"-A", false, true, "  -A          disable antialiasing (default)"},
    {"-t", true, true, "  -t\t\t\tnumber of threads (default 10)"},
    {"-h", false, false, "  -h          display this help message"},
    {"-y", true, false, "  -y <#>-<#>  render only rows # to # (top row 0) as a band image"},
    {"-i", false, false, "  -i          print the image size (width height) and exit"},
    {"-m", true, false, "  -m <out>    stack the band images that follow into one image <out>"},
    {nullptr, false, false,
     "  --          end the options: the next two arguments are the file names"},
    {nullptr, false, false,
     "  -           as the output (or -m, --cost-map) name: write the PNG to standard\n"
     "              output; the time then goes to standard error"},
    {"--help", false, false, "  --help      print this help on standard output and exit"},
    {"--stats", false, false,
     "  --stats     print the render's counts and times on standard error"},
    {"--cost-map", true, false,
     "  --cost-map <file>  also write each pixel's work as a PNG picture"},
    {"--cutoff", true, true,
     "  --cutoff <w>  trace no reflected or refracted ray whose weight is below w (e.g. "
     "{cutoff})"},
    {"--accel", true, true,
     "  --accel <s>  nearest-hit structure: bsp (the default, as -b), embree, or none (as -B)"},
    {"--camera", true, true,
     "  --camera <a>  put camera attributes into the scene's last camera block (e.g. "
     "'fov = 30;')"},
    {"--render-options", false, false,
     "  --render-options  print the options that describe a render, one a line, and exit"},
    {"--version", false, false, "  --version   print the version and exit"},
}};

// Replaces every `name` in `text` with `value`.
void substitute(std::string& text, std::string_view name, const std::string& value) {
    // The search restarts at the beginning after each replacement, so `value` must not contain
    // `name`, or the loop would never end.
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
        text.replace(at, name.size(), value);
    }
}

// "-r" passes; "--help" fails on its second dash, and a null spelling is rejected before it is
// read.
bool isLetterOption(const OptionEntry& entry) {
    return entry.spelling && entry.spelling[0] == '-' && entry.spelling[1] != '-';
}

}  // namespace

std::span<const OptionEntry> commandLineOptions() { return Options; }

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// rows give "r:w:bBaAt:hy:im:".
const std::string& letterOptionString() {
    static const std::string letters = [] {
        std::string text;
        for (const OptionEntry& entry : commandLineOptions()) {
            if (isLetterOption(entry)) {
                text += entry.spelling[1];
                if (entry.takesValue) {
                    text += ':';
                }
            }
        }
        return text;
    }();
    return letters;
}

const OptionEntry* longOption(std::string_view name) {
    for (const OptionEntry& entry : commandLineOptions()) {
        // A null spelling becomes an empty view, which fails the "--" test. The match is exact:
        // "cutoff" finds "--cutoff", but "cut" finds nothing.
        const std::string_view spelling = entry.spelling ? entry.spelling : "";
        if (spelling.starts_with("--") && spelling.substr(2) == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::string usageText(std::string_view programName, const RenderRequest& request) {
    std::string lines;
    for (const OptionEntry& entry : commandLineOptions()) {
        lines += entry.usage;
        lines += '\n';
    }
    substitute(lines, "{depth}", std::to_string(request.depth));
    substitute(lines, "{width}", std::to_string(request.width));
    substitute(lines, "{cutoff}", formatCutoff(SuggestedCutoff));
    // The name is added last: it may hold any text.
    return "usage: " + std::string(programName) + " [options] [input.ray output.bmp]\n" + lines;
}

std::string renderOptionsText() {
    std::string text;
    for (const OptionEntry& entry : commandLineOptions()) {
        // A row marked as a render option needs a spelling, because it is appended here without a
        // null check.
        if (entry.render) {
            text += entry.spelling;
            text += entry.takesValue ? " VALUE\n" : "\n";
        }
    }
    return text;
}
