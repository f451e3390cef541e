/*
 * Builds the text of error reports that point into the scene file. Both exception classes with a
 * place get their source line and caret from sourceAndCaret, which notes in the shared LineReader
 * how far lines have been shown. KeptPlace saves a place for a report that is made later.
 */
#include "parser/parser_exceptions.h"

#include "parser/source_echo.h"
#include "parser/tokenizer.h"

namespace {

// The source line, shown only the first time a report names it and followed by an empty
// line, then the caret under byte `column` of it.
std::string sourceAndCaret(LineReader& reader, int line, std::string_view text, int column) {
    std::string lines;
    const SourceEcho echo = echoSourceLine(text, static_cast<std::size_t>(column));
    if (line > reader.lastReportedLine) {
        lines += "# " + echo.text + "\n\n";
        reader.lastReportedLine = line;
    }
    // Two blanks stand for the "# " in front of the source line.
    lines += "  " + std::string(echo.caretColumn, ' ') + "^";
    return lines;
}

}  // namespace

SyntaxErrorException::SyntaxErrorException(std::string message, Tokenizer& tokenizer,
                                           std::string_view hint)
    : SyntaxErrorException(std::move(message), tokenizer.PlaceForReport(), tokenizer.Reader(),
                           SyntaxErrorHeading, hint) {}

SyntaxErrorException::SyntaxErrorException(std::string message, const Tokenizer::ReportPlace& place,
                                           LineReader& reader, std::string_view heading,
                                           std::string_view hint)
    : ParserException(std::move(message)) {
    Line = place.line;
    // The place counts bytes from 0, so column 0 is given as 1; sourceAndCaret below takes the
    // uncounted-up value.
    Column = place.column + 1;
    if (place.hasLine) {
        FormattedText += sourceAndCaret(reader, place.line, place.text, place.column);
        // Completes the caret's row, which sourceAndCaret leaves without a line end.
        FormattedText += place.endOfInput ? " end of file\n" : "\n";
    }
    FormattedText +=
        "Line " + std::to_string(place.line) + ": " + std::string(heading) + ": " + Message + "\n";
    if (!hint.empty()) {
        FormattedText += std::string(hint) + "\n";
    }
}

// text is copied out of fields, so fields must stay declared before it.
KeptPlace::KeptPlace(const Tokenizer& tokenizer)
    : fields(tokenizer.PlaceForReport()), text(fields.text) {}

Tokenizer::ReportPlace KeptPlace::place() const {
    Tokenizer::ReportPlace place = fields;
    // Puts in the kept copy, so the report does not depend on the line the tokenizer has left.
    place.text = text;
    return place;
}

PlacedParserException::PlacedParserException(std::string message, const SourcePlace& place,
                                             const std::string& detail, LineReader& reader)
    : ParserException(std::move(message)), Line(place.line), Column(place.column + 1) {
    // This also marks the line as shown, so a later report on it has no echo.
    PlaceReport = sourceAndCaret(reader, place.line, place.text, place.column) + "\n";
    PlaceReport += "Line " + std::to_string(place.line) + ": " + detail + "\n";
}
