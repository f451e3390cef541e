#pragma once

#include <string_view>

// One option read from the command line.
struct ScannedOption {
    enum class Kind {
        Letter,  // "-c" or a "/" form; `letter` may be outside the table (an invalid argument)
        Long,    // "--name": `name` holds the text after the dashes
        End,     // scanning ended: the names start at `OptionScanner::firstName`
    };
    Kind kind = Kind::End;
    char letter = 0;
    std::string_view name;
    bool takesValue = false;      // the letter is followed by ':' in the option string
    const char* value = nullptr;  // the option's value ("--name=value" too); null when absent
};

// Reads options from argv, starting at index 1, until the first argument that is not one.
//
// "-" starts an option: its second character is the letter, and a letter followed by ':' in the
// option string takes a value, either the rest of the argument ("-w100") or the next argument
// ("-w 100") unless that begins with "-" or "/" (where -m's file name may be a full path, or
// "-" for standard output).
// Characters after a letter without value are ignored. "--" ends the options, and "--name" is
// a long option ("--name=value" with its value).
//
// "/" starts an option only in the forms the table has: "/" and one letter ("/a"), or a value
// letter followed by its value ("/w100", "/y0-9") or alone before a separate value ("/w 100").
// Every other argument beginning with "/" is a full path, so a file name.
class OptionScanner {
public:
    OptionScanner(int argc, char** argv, const char* optionString);

    ScannedOption next();
    // The next argument, taken whole as the value of the long option just read ("--name
    // value"); null when none is left.
    const char* takeValue();
    // The next argument, not taken: after a letter without its value, the argument that was
    // not taken as the value (it begins with "-" or "/"); null when none is left.
    const char* peek() const { return index_ < argc_ ? argv_[index_] : nullptr; }

    // Once scanning has ended: the index of the first name (past "--" when it ended there), or
    // argc when none is left.
    int firstName() const { return firstName_; }
    // Once scanning has ended: whether it ended at "--", so that the names may look like options.
    bool endedAtDoubleDash() const { return endedAtDoubleDash_; }

    // Whether `arg` reads as an option where options are scanned: "-" and more, or a "/" option
    // form. "-" alone is a name (standard output).
    bool isOptionWord(const char* arg) const;

private:
    bool isSlashOption(const char* arg) const;
    // "-..." or a "/" option form.
    bool startsOption(const char* arg) const;
    // Whether `arg` is taken as the separate value of the option `letter`.
    bool isSeparateValue(char letter, const char* arg) const;
    // The letter's entry in the option string, or null.
    const char* entryOf(unsigned char letter) const;

    int argc_;
    char** argv_;
    const char* optionString_;
    int index_ = 1;
    int firstName_ = 1;
    bool endedAtDoubleDash_ = false;
};
