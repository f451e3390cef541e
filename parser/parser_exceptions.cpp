#include "parser/parser_exceptions.h"

#include "parser/tokenizer.h"

SyntaxErrorException::SyntaxErrorException(std::string message, Tokenizer& tokenizer)
    : ParserException(std::move(message)) {
    LineReader& reader = tokenizer.Reader();
    const int line = reader.LineNumber();
    Line = line;
    Column = tokenizer.TokenColumn() + 1;
    // The source line is copied only the first time a report names it; the buffer already
    // ends with its own line end, so an empty line follows it.
    if (line > reader.lastReportedLine) {
        FormattedText += "# " + reader.LineBuffer() + "\n";
        reader.lastReportedLine = line;
    }
    // Two blanks stand for the "# " in front of the source line.
    FormattedText += "  " + std::string(tokenizer.TokenColumn(), ' ') + "^\n";
    FormattedText += "Line " + std::to_string(line) + ": syntax error: " + Message + "\n";
}
