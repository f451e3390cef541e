#include "parser/tokenizer.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parser/parser_exceptions.h"

namespace {

// A token as the tests compare it: its display text ("Scalar: -0.5", "Identifier: \"x\"").
std::vector<std::string> tokenize(const std::string& text) {
    std::istringstream in(text);
    Tokenizer tokenizer(in, false);
    std::vector<std::string> tokens;
    for (;;) {
        std::unique_ptr<Token> token = tokenizer.Get();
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
        return e;
    }
    std::istringstream none;
    Tokenizer tokenizer(none, false);
    ADD_FAILURE() << "no syntax error for: " << text;
    return SyntaxErrorException("(none)", tokenizer);
}

struct TokenCase {
    const char* input;
    std::vector<std::string> tokens;  // EOF is appended
};

class TokenizerTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerTokens, ScansTheExpectedTokens) {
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
    EXPECT_EQ(tokenizeError(std::string("a\0b", 3)).Message, "unexpected character: '\\x00'");
}

TEST(Tokenizer, ReportShowsTheLineAndACaretUnderTheToken) {
    // The stray character starts in column 4 of line 3.
    SyntaxErrorException e = tokenizeError("a\nb\n    $ c\n");
    EXPECT_EQ(e.FormattedText,
              "#     $ c\n"
              "\n"
              "      ^\n"
              "Line 3: syntax error: unexpected character: '$'\n");
}

TEST(Tokenizer, UnterminatedCommentReportIsAtTheLinePastTheEnd) {
    SyntaxErrorException e = tokenizeError("a\n/* open\nmore\n");
    EXPECT_EQ(e.Message, "Unterminated comment in line 2");
    // The caret stays under the last scanned token, "a" in column 0; the copied line is empty.
    EXPECT_EQ(e.FormattedText,
              "# \n"
              "\n"
              "  ^\n"
              "Line 4: syntax error: Unterminated comment in line 2\n");
}

TEST(Tokenizer, ExpectNamesBothKindsAndTheLineIsCopiedOnce) {
    std::istringstream in("camera   foo\n");
    Tokenizer tokenizer(in, false);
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
        while (tokenizer.Get()->Kind != TokenKind::EndOfFile) {
        }
        EXPECT_EQ(tokenizer.LineNumber(), 3) << text;
        EXPECT_EQ(tokenizer.TokenColumn(), 0) << text;           // kept from "b"
        EXPECT_EQ(tokenizer.Get()->Kind, TokenKind::EndOfFile);  // EOF again and again
    }
    std::istringstream empty("");
    Tokenizer tokenizer(empty, false);
    EXPECT_EQ(tokenizer.Get()->Kind, TokenKind::EndOfFile);
    EXPECT_EQ(tokenizer.LineNumber(), 1);
}

TEST(Tokenizer, PeekKeepsOneTokenAndASecondUnGetIsFatal) {
    std::istringstream in("a b");
    Tokenizer tokenizer(in, false);
    const Token* first = tokenizer.Peek();
    EXPECT_EQ(tokenizer.Peek(), first);
    EXPECT_FALSE(tokenizer.CondGet(TokenKind::Scalar));
    EXPECT_TRUE(tokenizer.CondGet(TokenKind::Ident));
    std::unique_ptr<Token> b = tokenizer.Get();
    EXPECT_EQ(b->Ident(), "b");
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
    testing::internal::CaptureStdout();
    tokenizer.Peek();
    tokenizer.Peek();
    tokenizer.Get();
    tokenizer.Get();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Token read: sphere\nToken read: Scalar: 2\n");
}

TEST(TokenKinds, NamesAndKeywords) {
    EXPECT_EQ(KindName(TokenKind::Fov), "fov");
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
    for (const char* text : {"Scalar", "Identifier", "EOF", "Comma", "Sphere", "colors", ""}) {
        EXPECT_EQ(LookupKeyword(text), TokenKind::None) << text;
    }
}

}  // namespace
