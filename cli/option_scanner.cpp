#include "cli/option_scanner.h"

#include <cctype>
#include <cstring>

namespace {

// An optional sign and at least one digit, nothing else.
bool isNumber(const char* text) {
    if (*text == '-' || *text == '+') {
        ++text;
    }
    if (!std::isdigit(static_cast<unsigned char>(*text))) {
        return false;
    }
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        ++text;
    }
    return *text == '\0';
}

// A row band as written after -y: digits, '-', digits.
bool isRowBand(const char* text) {
    const char* dash = std::strchr(text, '-');
    return dash && dash != text && isNumber(dash + 1) && dash[1] != '-' && dash[1] != '+' &&
           std::strspn(text, "0123456789") == static_cast<std::size_t>(dash - text);
}

}  // namespace

OptionScanner::OptionScanner(int argc, char** argv, const char* optionString)
    : argc_(argc), argv_(argv), optionString_(optionString) {}

const char* OptionScanner::entryOf(unsigned char letter) const {
    if (letter == 0 || letter == ':' || !(std::isalnum(letter) || std::ispunct(letter))) {
        return nullptr;
    }
    return std::strchr(optionString_, letter);
}

bool OptionScanner::isSlashOption(const char* arg) const {
    if (arg[0] != '/') {
        return false;
    }
    const char* entry = entryOf(static_cast<unsigned char>(arg[1]));
    if (!entry) {
        return false;
    }
    const char* rest = arg + 2;
    if (*rest == '\0') {
        return true;
    }
    if (entry[1] != ':') {
        return false;
    }
    // A value written into the argument: a number, or a band for -y. Anything else is a path.
    return arg[1] == 'y' ? isRowBand(rest) : (arg[1] != 'm' && isNumber(rest));
}

bool OptionScanner::isSeparateValue(char letter, const char* arg) const {
    if (arg[0] == '-') {
        return letter == 'm' && arg[1] == '\0';  // -m's output may be standard output
    }
    // A file name (the -m output) may be a full path; a number never begins with "/".
    return arg[0] != '/' || (letter == 'm' && !isSlashOption(arg));
}

bool OptionScanner::startsOption(const char* arg) const {
    return arg[0] == '-' || isSlashOption(arg);
}

bool OptionScanner::isOptionWord(const char* arg) const {
    return startsOption(arg) && std::strcmp(arg, "-") != 0;
}

const char* OptionScanner::takeValue() { return index_ < argc_ ? argv_[index_++] : nullptr; }

ScannedOption OptionScanner::next() {
    ScannedOption option;
    if (index_ >= argc_) {
        firstName_ = argc_;
        return option;
    }
    const char* arg = argv_[index_];
    if (!startsOption(arg)) {
        firstName_ = index_;
        return option;
    }
    ++index_;
    if (arg[1] == '-') {
        if (arg[2] == '\0') {
            firstName_ = index_;  // "--": the names follow, whatever they begin with
            endedAtDoubleDash_ = true;
            return option;
        }
        option.kind = ScannedOption::Kind::Long;
        option.name = arg + 2;
        if (const char* equals = std::strchr(arg + 2, '=')) {  // "--name=value"
            option.name = std::string_view(arg + 2, static_cast<std::size_t>(equals - arg - 2));
            option.value = equals + 1;
        }
        return option;
    }
    option.kind = ScannedOption::Kind::Letter;
    option.letter = arg[1];
    const char* entry = entryOf(static_cast<unsigned char>(arg[1]));
    option.takesValue = entry && entry[1] == ':';
    if (option.takesValue) {
        if (arg[2] != '\0') {
            option.value = arg + 2;
        } else if (index_ < argc_ && isSeparateValue(arg[1], argv_[index_])) {
            option.value = argv_[index_++];
        }
    }
    return option;
}
