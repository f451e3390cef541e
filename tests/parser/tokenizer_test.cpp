/*
 * Checks how scene text is split into tokens, how syntax errors are worded and placed, and how
 * number text becomes a double. Small helpers run a whole text through a Tokenizer and give back
 * either the display texts of its tokens or the error it raised, and the case tables are compared
 * with those. Other tests drive one Tokenizer step by step, because its state matters: it holds at
 * most one token that was peeked or put back, and it remembers which source line a report has
 * already shown. Number conversion is held to the C library's result bit for bit.
 */
#include "parser/tokenizer.h"

#include <locale.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parser/parser_exceptions.h"

namespace {

// A token as the tests compare it: its display text ("Scalar: -0.5", "Identifier: \"x\"").
std::vector<std::string> tokenize(const std::string& text) {
    std::istringstream in(text);
    // The second argument turns on the trace of tokens read to standard output; the trace tests
    // pass true.
    Tokenizer tokenizer(in, false);
    std::vector<std::string> tokens;
    for (;;) {
        std::unique_ptr<Token> token = tokenizer.Get();
        // Stored before the check for the end, so the result closes with "EOF" and callers have to
        // expect it.
        tokens.push_back(token->ToString());
        if (token->Kind == TokenKind::EndOfFile) {
            return tokens;
        }
    }
}

// Tokenizes to the end and returns the syntax error raised on the way.
SyntaxErrorException tokenizeError(const std::string& text) {
    try {
        tokenize(text);
    } catch (const SyntaxErrorException& e) {
        // The copy outlives the tokenizer inside tokenize, so callers can read only what the
        // exception itself carries: message, report, line and column.
        return e;
    }
    std::istringstream none;
    Tokenizer tokenizer(none, false);
    // FAIL() returns without a value and cannot be used in a function that returns one. The
    // failure is recorded instead, and a placeholder exception is returned, which needs a
    // tokenizer to be built from.
    ADD_FAILURE() << "no syntax error for: " << text;
    return SyntaxErrorException("(none)", tokenizer);
}

struct TokenCase {
    const char* input;
    std::vector<std::string> tokens;  // EOF is appended
};

class TokenizerTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTokens, ScansTheExpectedTokens) {
    // The parameter is const, so the list is copied before the closing "EOF" is added.
    std::vector<std::string> expected = GetParam().tokens;
    expected.push_back("EOF");
    EXPECT_EQ(tokenize(GetParam().input), expected) << "input: " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizerTokens,
    testing::Values(
        // Empty input, white space and comments only.
        TokenCase{"", {}}, TokenCase{" \t\r\v\f\n\n", {}}, TokenCase{"// only a comment", {}},
        TokenCase{"/* a\n b */ // c\n", {}},
        // Numbers.
        TokenCase{"-5", {"Scalar: -5"}}, TokenCase{"-.5", {"Scalar: -0.5"}},
        TokenCase{".5e3", {"Scalar: 500"}}, TokenCase{"1e5", {"Scalar: 100000"}},
        TokenCase{"1-2", {"Scalar: 1"}}, TokenCase{"1.2.3", {"Scalar: 1.2"}},
        TokenCase{"-", {"Scalar: 0"}}, TokenCase{"1E5", {"Scalar: 1", "Identifier: \"E5\""}},
        TokenCase{"3.14159265", {"Scalar: 3.14159"}},
        // Identifiers, keywords and strings.
        TokenCase{"x-1 _a9", {"Identifier: \"x-1\"", "Identifier: \"_a9\""}},
        TokenCase{"sphere Sphere COLOR",
                  {"sphere", "Identifier: \"Sphere\"", "Identifier: \"COLOR\""}},
        TokenCase{"colour polymesh", {"color", "trimesh"}},
        TokenCase{"QOV-raytracer true false", {"QOV-raytracer", "true", "false"}},
        TokenCase{"\"sphere\"", {"Identifier: \"sphere\""}},
        TokenCase{"\"\"", {"Identifier: \"\""}},
        TokenCase{"\"a b/c.png\"x", {"Identifier: \"a b/c.png\"", "Identifier: \"x\""}},
        // Punctuation and adjacency.
        TokenCase{"(){},=;",
                  {"Left paren", "Right paren", "Left brace", "Right brace", "Comma", "Equals",
                   "Semicolon"}},
        TokenCase{"a=(1,2)",
                  {"Identifier: \"a\"", "Equals", "Left paren", "Scalar: 1", "Comma", "Scalar: 2",
                   "Right paren"}},
        // Comments: a run of stars closes, a nested opener has no effect, no newline at the end.
        TokenCase{"a /* x **/ b", {"Identifier: \"a\"", "Identifier: \"b\""}},
        TokenCase{"a /* /* x */ b", {"Identifier: \"a\"", "Identifier: \"b\""}},
        TokenCase{"a /*/ x */ b", {"Identifier: \"a\"", "Identifier: \"b\""}},
        TokenCase{"a // x\nb // last line", {"Identifier: \"a\"", "Identifier: \"b\""}},
        TokenCase{"a\nb", {"Identifier: \"a\"", "Identifier: \"b\""}}));

struct ErrorCase {
    const char* input;
    const char* message;
};

class TokenizerErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(TokenizerErrors, RaisesTheExpectedSyntaxError) {
    EXPECT_EQ(tokenizeError(GetParam().input).Message, GetParam().message)
        << "input: " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizerErrors,
    testing::Values(ErrorCase{"1e+5", "unexpected character: '+'"},
                    ErrorCase{"a # b", "unexpected character: '#'"},
                    ErrorCase{"a/b", "unexpected character: 'b'"},
                    ErrorCase{"a /", "unexpected character: '\\x0A'"},
                    ErrorCase{"\"abc\ndef\"", "Unterminated string constant"},
                    ErrorCase{"\"abc", "Unterminated string constant"},
                    ErrorCase{"a\n/* open\n\n", "Unterminated comment in line 2"},
                    ErrorCase{"/* open", "Unterminated comment in line 1"},
                    // Bytes outside 7-bit ASCII and control codes are shown as hex.
                    ErrorCase{"caf\xC3\xA9", "unexpected character: '\\xC3'"},
                    ErrorCase{"\xFF", "unexpected character: '\\xFF'"}));

TEST(Tokenizer, NulByteInsideTheInputIsAStrayCharacter) {
    // The length of 3 is needed, as a string built from the bare literal would stop at the NUL.
    EXPECT_EQ(tokenizeError(std::string("a\0b", 3)).Message, "unexpected character: '\\x00'");
}

TEST(Tokenizer, ReportShowsTheLineAndACaretUnderTheToken) {
    // The stray character starts in column 4 of line 3.
    SyntaxErrorException e = tokenizeError("a\nb\n    $ c\n");
    // The source line is shown after "# ", which shifts it two columns, so the caret for column 4
    // has six blanks before it.
    EXPECT_EQ(e.FormattedText,
              "#     $ c\n"
              "\n"
              "      ^\n"
              "Line 3: syntax error: unexpected character: '$'\n");
}

TEST(Tokenizer, UnterminatedCommentReportPointsAtItsStart) {
    SyntaxErrorException e = tokenizeError("a\n  /* open\nmore\n");
    EXPECT_EQ(e.Message, "Unterminated comment in line 2");
    EXPECT_EQ(e.FormattedText,
              "#   /* open\n"
              "\n"
              "    ^\n"
              "Line 2: syntax error: Unterminated comment in line 2\n");
    // The error is noticed at the end of the input but placed at the opening slash. Column counts
    // from 1, so the slash after two blanks is at 3, while TokenColumn() counts from 0.
    EXPECT_EQ(e.Line, 2);
    EXPECT_EQ(e.Column, 3);
}

TEST(Tokenizer, AByteOrderMarkAtTheStartIsSkipped) {
    // The literal is split because a is a hex digit and would otherwise be read as part of \xBF.
    EXPECT_EQ(tokenize("\xEF\xBB\xBF" "a"), (std::vector<std::string>{"Identifier: \"a\"", "EOF"}));
    EXPECT_EQ(tokenize("\xEF\xBB\xBF"), (std::vector<std::string>{"EOF"}));
    // Columns count after it.
    EXPECT_EQ(tokenizeError("\xEF\xBB\xBF" "a $").FormattedText,
              "# a $\n\n    ^\nLine 1: syntax error: unexpected character: '$'\n");
    // Anywhere else it is text, and no token starts with it.
    EXPECT_EQ(tokenizeError("a \xEF\xBB\xBF").Message, "unexpected character: '\\xEF'");
    // The start of a later line does not count as the start of the input.
    EXPECT_EQ(tokenizeError("\n\xEF\xBB\xBF").Message, "unexpected character: '\\xEF'");
}

TEST(Tokenizer, ExpectNamesBothKindsAndTheLineIsCopiedOnce) {
    std::istringstream in("camera   foo\n");
    Tokenizer tokenizer(in, false);
    // Takes "camera" out of the way, so that Expect meets foo at column 9 and the caret stands
    // after 9 + 2 blanks.
    tokenizer.Get();
    try {
        tokenizer.Expect(TokenKind::LParen);
        FAIL();
    } catch (const SyntaxErrorException& e) {
        EXPECT_EQ(e.Message, "Left paren expected, Identifier found instead!");
        EXPECT_EQ(e.FormattedText,
                  "# camera   foo\n\n"
                  "           ^\n"
                  "Line 1: syntax error: Left paren expected, Identifier found instead!\n");
    }
    // A second report about the same line leaves the source line out.
    SyntaxErrorException again("again", tokenizer);
    EXPECT_EQ(again.FormattedText, "           ^\nLine 1: syntax error: again\n");
}

TEST(Tokenizer, LineNumberAtTheEndIsOnePastTheLastLine) {
    for (const char* text : {"a\nb", "a\nb\n"}) {
        std::istringstream in(text);
        Tokenizer tokenizer(in, false);
        // The condition does the reading; the body has nothing left to do.
        while (tokenizer.Get()->Kind != TokenKind::EndOfFile) {
        }
        EXPECT_EQ(tokenizer.LineNumber(), 3) << text;
        EXPECT_EQ(tokenizer.TokenColumn(), 0) << text;           // kept from "b"
        EXPECT_EQ(tokenizer.Get()->Kind, TokenKind::EndOfFile);  // EOF again and again
    }
    std::istringstream empty("");
    Tokenizer tokenizer(empty, false);
    EXPECT_EQ(tokenizer.Get()->Kind, TokenKind::EndOfFile);
    // Empty input has no line to step past, so the number stays at 1.
    EXPECT_EQ(tokenizer.LineNumber(), 1);
}

TEST(Tokenizer, PeekKeepsOneTokenAndASecondUnGetIsFatal) {
    std::istringstream in("a b");
    Tokenizer tokenizer(in, false);
    // The pointer is borrowed: the tokenizer keeps the token until a call takes it. A second Peek
    // must return that same token and scan nothing.
    const Token* first = tokenizer.Peek();
    EXPECT_EQ(tokenizer.Peek(), first);
    // A kind that does not match leaves the token where it is, so the next call can still take it
    // as an identifier.
    EXPECT_FALSE(tokenizer.CondGet(TokenKind::Scalar));
    EXPECT_TRUE(tokenizer.CondGet(TokenKind::Ident));
    std::unique_ptr<Token> b = tokenizer.Get();
    EXPECT_EQ(b->Ident(), "b");
    // Get has emptied the one slot, so this token goes back without trouble; the one after it
    // finds the slot full.
    tokenizer.UnGet(std::make_unique<Token>(TokenKind::Comma));
    try {
        tokenizer.UnGet(std::move(b));
        FAIL();
    } catch (const ParserFatalException& e) {
        EXPECT_EQ(e.Message, "trying to UnGet more than one token");
    }
}

TEST(Tokenizer, WrongContentRequestsAreFatal) {
    try {
        // Asking a token for content its kind does not have raises ParserFatalException, a
        // different type from the SyntaxErrorException that bad scene text causes.
        Token(TokenKind::Comma).Ident();
        FAIL();
    } catch (const ParserFatalException& e) {
        EXPECT_EQ(e.Message, "not an IdentToken");
    }
    try {
        IdentToken("x").Value();
        FAIL();
    } catch (const ParserFatalException& e) {
        EXPECT_EQ(e.Message, "not a ScalarToken");
    }
}

TEST(Tokenizer, TraceEchoesEachTokenOnce) {
    std::istringstream in("sphere 2");
    Tokenizer tokenizer(in, true);
    // Capturing lasts until GetCapturedStdout, so only the trace of these four calls is compared.
    // The first three concern the same token and may print it only once.
    testing::internal::CaptureStdout();
    tokenizer.Peek();
    tokenizer.Peek();
    tokenizer.Get();
    tokenizer.Get();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Token read: sphere\nToken read: Scalar: 2\n");
}

// The C library's reading of a number token's text, which NumberValue must match bit for bit.
double strtodValue(const std::string& text) {
    // Created once and kept for the whole run. Reading in the "C" locale fixes "." as the decimal
    // point, whatever locale the process has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

void expectSameBits(const std::string& text) {
    // NumberValue gets the start and end of the text, while strtod_l relies on the terminating
    // NUL.
    const double value = NumberValue(text.data(), text.data() + text.size());
    const double expected = strtodValue(text);
    // Comparing bits tells -0 from 0, which == treats as equal, and leaves no room for an error in
    // the last digit.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
        << "text: " << text << ", got " << value << ", strtod gives " << expected;
}

TEST(NumberValue, MatchesStrtodOnEdgeCases) {
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even one,
    // ...992. With the tiny fraction added in the next text it lies above the middle and must give
    // ...994, so digits far beyond a double's precision cannot simply be dropped.
    const char* const texts[] = {
        // No number at all, or only a partial one: 0 (positive) or the valid part.
        "-", ".", "-.", "--5", "-e5", ".e5", "0e", "1e-", "1e--5", "1-2", "1.2.3", "5e5e5",
        // Signed zeros and leading zeros.
        "-0", "0", "-0.0e-5", "000012.500", "-.5", ".5e3",
        // Whole numbers on both sides of 15 digits.
        "999999999999999", "-999999999999999", "9999999999999999", "000000000000001",
        "0000000000000001", "12345678901234567890",
        // Overflow to infinities, underflow to subnormals and zeros.
        "1e400", "-1e400", "1.7976931348623157e308", "1.7976931348623158e308",
        "1.7976931348623159e308", "1e-400", "-1e-400", "4.9e-324", "2.4703282292062327e-324",
        "2.4703282292062328e-324", "2.2250738585072011e-308", "2.2250738585072014e-308",
        "0.000000000000000000000000000000000000000000001e-300", "1e0000000000000000000000005",
        // More digits than a double holds, and values halfway between two doubles.
        "123456789012345678901234567890",
        "0.1000000000000000055511151231257827021181583404541015625", "9007199254740993",
        "9007199254740993.0000000000000000001",
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124"};
    for (const char* text : texts) {
        expectSameBits(text);
    }
}

TEST(NumberValue, MatchesStrtodOnRandomTexts) {
    // Everything the tokenizer takes into a number: digits, "-", "." and "e", digits most often.
    std::mt19937_64 random(20240611);
    // The second run of digits weights the choice: 17 of the 20 characters are digits.
    const char alphabet[] = "0123456789-.e0123456";
    for (int n = 0; n < 200000; ++n) {
        std::string text(1 + random() % 30, ' ');
        for (char& c : text) {
            // sizeof counts the closing NUL as well; subtracting 1 keeps it out of the texts.
            c = alphabet[random() % (sizeof alphabet - 1)];
        }
        expectSameBits(text);
        // Stops at the first text that differs instead of reporting thousands of them.
        if (HasFailure()) {
            return;
        }
    }
}

TEST(NumberValue, ScannedNumbersKeepTheirSignAndRange) {
    std::istringstream in("-0 - 1e400 -1e-400 2.5e-320");
    Tokenizer tokenizer(in, false);
    // "-0" keeps its sign, while the lone "-" that follows holds no number and gives a positive 0.
    // The calls below take the remaining numbers in order.
    EXPECT_TRUE(std::signbit(tokenizer.ExpectScalar()));
    EXPECT_FALSE(std::signbit(tokenizer.ExpectScalar()));
    EXPECT_EQ(tokenizer.ExpectScalar(), HUGE_VAL);
    const double underflow = tokenizer.ExpectScalar();
    EXPECT_EQ(underflow, 0.0);
    // -0.0 equals 0.0, so the sign that -1e-400 keeps when it underflows needs a check of its own.
    EXPECT_TRUE(std::signbit(underflow));
    // 2.5e-320 is below the smallest normal double and must come through as a subnormal, not as 0.
    EXPECT_EQ(tokenizer.ExpectScalar(), 2.5e-320);
}

// Each step of a scan, done once with the token objects and once with the allocation-free
// calls, must give the same results and the same errors.
TEST(Tokenizer, AllocationFreeCallsActLikeTheTokenCalls) {
    const std::string text = "camera ( 1.5 , -2 ) foo\n  { 7 }";
    std::istringstream a(text), b(text);
    // Each tokenizer has its own stream over the same text, and both must stay at the same token
    // for the comparisons to mean anything.
    Tokenizer objects(a, false), plain(b, false);

    EXPECT_EQ(objects.Peek()->Kind, plain.PeekKind());
    objects.Get();
    plain.Skip();
    objects.Expect(TokenKind::LParen);
    plain.Consume(TokenKind::LParen);
    EXPECT_EQ(objects.Expect(TokenKind::Scalar)->Value(), plain.ExpectScalar());
    EXPECT_TRUE(objects.CondGet(TokenKind::Comma));
    EXPECT_TRUE(plain.CondGet(TokenKind::Comma));
    EXPECT_EQ(objects.Expect(TokenKind::Scalar)->Value(), plain.ExpectScalar());
    objects.Get();
    plain.Consume(TokenKind::RParen);

    // A wrong kind: the same message and report, and the token is gone in both.
    std::string objectError, plainError;
    // Both are now at foo. If a call did not throw, its string would stay empty; the check against
    // the full report further down catches the case where neither throws.
    try {
        objects.Expect(TokenKind::Scalar);
    } catch (const SyntaxErrorException& e) {
        objectError = e.FormattedText;
    }
    try {
        plain.ExpectScalar();
    } catch (const SyntaxErrorException& e) {
        plainError = e.FormattedText;
    }
    EXPECT_EQ(plainError, objectError);
    // foo starts at column 20, and the "# " prefix puts the caret after 22 blanks.
    EXPECT_EQ(plainError,
              "# camera ( 1.5 , -2 ) foo\n\n"
              "                      ^\n"
              "Line 1: syntax error: Scalar expected, Identifier found instead!\n");
    try {
        plain.Consume(TokenKind::RBrace);
        FAIL();
    } catch (const SyntaxErrorException& e) {
        EXPECT_EQ(e.Message, "Right brace expected, Left brace found instead!");
        EXPECT_EQ(plain.LineNumber(), 2);
        EXPECT_EQ(plain.TokenColumn(), 2);
    }
    // Only the plain tokenizer has tried the brace so far. This call meets the same "{", so the
    // failed Consume above did take its token from the matching place.
    EXPECT_EQ(objects.Get()->Kind, TokenKind::LBrace);

    // A token put back is what the plain calls see next; a scanned one blocks UnGet.
    plain.UnGet(std::make_unique<ScalarToken>(4.25));
    // The slot holds the token that was put back, so 4.25 comes out before anything more is
    // scanned.
    EXPECT_EQ(plain.PeekKind(), TokenKind::Scalar);
    EXPECT_EQ(plain.ExpectScalar(), 4.25);
    // This peek scans the 7 and keeps it, which fills the slot and makes the UnGet below fail.
    EXPECT_EQ(plain.PeekKind(), TokenKind::Scalar);
    EXPECT_THROW(plain.UnGet(std::make_unique<Token>(TokenKind::Comma)), ParserFatalException);
    // The refused UnGet must leave the waiting 7 untouched.
    EXPECT_EQ(plain.Get()->Value(), 7);
    plain.Skip();
    EXPECT_EQ(plain.PeekKind(), TokenKind::EndOfFile);
    EXPECT_EQ(plain.Peek()->Kind, TokenKind::EndOfFile);
}

TEST(Tokenizer, TraceEchoesEachTokenOnceWhateverCallReadsIt) {
    std::istringstream in("sphere 2 ,");
    Tokenizer tokenizer(in, true);
    testing::internal::CaptureStdout();
    // Three different calls handle "sphere", two looking and one skipping, and it is still traced
    // once. The number and the comma are traced by the calls that consume them without a peek
    // first.
    tokenizer.PeekKind();
    tokenizer.Peek();
    tokenizer.Skip();
    tokenizer.ExpectScalar();
    tokenizer.Consume(TokenKind::Comma);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Token read: sphere\nToken read: Scalar: 2\nToken read: Comma\n");
}

TEST(TokenKinds, NamesAndKeywords) {
    EXPECT_EQ(KindName(TokenKind::Fov), "fov");
    // Casting from a number ties the test to the enum's values, so renumbering the kinds breaks
    // it. Values that name no kind, such as 60 and -1, get the fallback text.
    EXPECT_EQ(KindName(static_cast<TokenKind>(43)), "gennormals");
    EXPECT_EQ(KindName(TokenKind::EndOfFile), "EOF");
    EXPECT_EQ(KindName(TokenKind::MagicWord), "QOV-raytracer");
    EXPECT_EQ(KindName(TokenKind::LookAt), "look_at");
    EXPECT_EQ(KindName(TokenKind::None), "Unknown token type");
    EXPECT_EQ(KindName(static_cast<TokenKind>(60)), "Unknown token type");
    EXPECT_EQ(KindName(static_cast<TokenKind>(-1)), "Unknown token type");

    // Every keyword kind is found under its display name; punctuation names are no keywords.
    for (int code = 14; code <= 59; ++code) {
        const auto kind = static_cast<TokenKind>(code);
        EXPECT_EQ(LookupKeyword(KindName(kind)), kind) << code;
    }
    EXPECT_EQ(LookupKeyword("QOV-raytracer"), TokenKind::MagicWord);
    EXPECT_EQ(LookupKeyword("true"), TokenKind::True);
    EXPECT_EQ(LookupKeyword("false"), TokenKind::False);
    EXPECT_EQ(LookupKeyword("colour"), TokenKind::Color);
    EXPECT_EQ(LookupKeyword("polymesh"), TokenKind::Trimesh);
    // Display names of other kinds are not keywords. Lookup is also exact about case and length,
    // so "Sphere" and "colors" find nothing.
    for (const char* text : {"Scalar", "Identifier", "EOF", "Comma", "Sphere", "colors", ""}) {
        EXPECT_EQ(LookupKeyword(text), TokenKind::None) << text;
    }
}

}  // namespace
