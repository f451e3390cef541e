#include "parser/parser_exceptions.h"

#include "parser/source_echo.h"
#include "parser/tokenizer.h"

SyntaxErrorException::SyntaxErrorException(std::string message, Tokenizer& tokenizer)
    : SyntaxErrorException(std::move(message), tokenizer.PlaceForReport(), tokenizer.Reader(),
                           SyntaxErrorHeading) {}

SyntaxErrorException::SyntaxErrorException(std::string message, const Tokenizer::ReportPlace& place,
                                           LineReader& reader, std::string_view heading)
    : ParserException(std::move(message)) {
    Line = place.line;
    Column = place.column + 1;
    if (place.hasLine) {
        const SourceEcho echo = echoSourceLine(place.text, static_cast<std::size_t>(place.column));
        // The source line is shown only the first time a report names it, followed by an
        // empty line.
        if (place.line > reader.lastReportedLine) {
            FormattedText += "# " + echo.text + "\n\n";
            reader.lastReportedLine = place.line;
        }
        // Two blanks stand for the "# " in front of the source line.
        FormattedText += "  " + std::string(echo.caretColumn, ' ') + "^";
        FormattedText += place.endOfInput ? " end of file\n" : "\n";
    }
    FormattedText +=
        "Line " + std::to_string(place.line) + ": " + std::string(heading) + ": " + Message + "\n";
}

KeptPlace::KeptPlace(const Tokenizer& tokenizer)
    : fields(tokenizer.PlaceForReport()), text(fields.text) {}

Tokenizer::ReportPlace KeptPlace::place() const {
    Tokenizer::ReportPlace place = fields;
    place.text = text;
    return place;
}
