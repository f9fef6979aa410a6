/*
 * Turns layout text into a tree of TLayoutObject by recursive descent. TLexer holds one current
 * token; TParser looks at that token, decides what to build and calls Next to move on, so each
 * parsing method starts on its first token and leaves the lexer on the one after its last. Both
 * throw TReadError with just a line and a message, and ParseLayoutText catches it to add the
 * layout's name. Names are checked over the finished tree, after the whole text has parsed.
 */
#include "LayoutText.h"

#include <algorithm>

#include "Exceptions.h"

namespace ui {

namespace {

// Errors raised while reading carry the line; the reader adds the layout's name.
struct TReadError {
    int Line;
    std::string Message;
};

std::string Quote(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

// Makes text from the layout fit for a one-line message: a control byte becomes \x and two hex
// digits, so a tab (9) shows as \x09. Bytes from 0x80 up pass through unchanged. Results over 60
// bytes are cut there and end in "...".
std::string Printable(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Plain char may be signed; without the cast a byte from 0x80 up would be negative, count
        // as below 0x20 and index `digits` out of range.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char* digits = "0123456789abcdef";
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    if (out.size() > 60)
        out = out.substr(0, 60) + "...";
    return out;
}

enum class TToken { End, Identifier, Integer, String, Symbol };

// A one-token lexer: Kind, Word, Text, Value and Line describe the current token until Next
// replaces them. The constructor already reads the first token, so it can throw TReadError too.
class TLexer {
public:
    explicit TLexer(std::string_view text) : FText(text) { Next(); }

    TToken Kind = TToken::End;
    // Identifier (dots included), symbol, or the integer's digits: a view of the text, which
    // outlives the lexer.
    std::string_view Word;
    String Text;  // a string's value
    // Meaningful while Kind is Integer; Next does not reset it for other tokens.
    std::int64_t Value = 0;
    // The line the current token is on. FLine has the lexer's own running count.
    int Line = 1;

    void Next()
    {
        SkipBlanks();
        // Taken after the blanks are skipped, so that messages give the token's own line and not
        // that of the token before it.
        Line = FLine;
        // Cleared because a string token sets only Text, and the end sets neither; a stale Word
        // would show through.
        Word = {};
        Text.clear();
        // Calling Next again at the end is harmless: it stays at End.
        if (FPos >= FText.size()) {
            Kind = TToken::End;
            return;
        }
        const char c = FText[FPos];
        if (IsIdentStart(c)) {
            ReadIdentifier();
        } else if (IsDigit(c)) {
            ReadInteger();
        } else if (c == '\'' || c == '#') {
            // A minus belongs to a number only with a digit right after it; "- 5" is refused as an
            // unexpected character.
            ReadString();
        } else if (c == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1])) {
            const std::size_t sign = FPos++;
            ReadInteger();
            Value = -Value;
            // Word is taken again to include the sign, since ReadInteger started after it.
            Word = FText.substr(sign, FPos - sign);
        } else if (std::string_view("=:[](),+").find(c) != std::string_view::npos) {
            Kind = TToken::Symbol;
            Word = FText.substr(FPos, 1);
            ++FPos;
        } else {
            throw TReadError{FLine,
                             "unexpected character " + Quote(Printable(FText.substr(FPos, 1)))};
        }
    }

    std::string Describe() const
    {
        switch (Kind) {
        case TToken::End: return "the end of the layout";
        case TToken::String: return "a string";
        default: return Quote(Printable(Word));
        }
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsIdentStart(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool IsIdentPart(char c) { return IsIdentStart(c) || IsDigit(c); }

    void SkipBlanks()
    {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n') {
                ++FLine;
                ++FPos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++FPos;
            } else if (c == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                // Stops at the newline without consuming it, so that the branch above counts the
                // line.
                while (FPos < FText.size() && FText[FPos] != '\n')
                    ++FPos;
            } else {
                break;
            }
        }
    }

    void ReadIdentifier()
    {
        Kind = TToken::Identifier;
        const std::size_t start = FPos;
        // Dotted names (Font.Height) are one token; a dot must be followed by a name.
        while (FPos < FText.size() &&
               (IsIdentPart(FText[FPos]) ||
                (FText[FPos] == '.' && FPos + 1 < FText.size() && IsIdentStart(FText[FPos + 1]))))
            ++FPos;
        Word = FText.substr(start, FPos - start);
    }

    void ReadInteger()
    {
        Kind = TToken::Integer;
        Value = 0;
        const std::size_t start = FPos;
        while (FPos < FText.size() && IsDigit(FText[FPos])) {
            // Tested before each further digit, which keeps Value far from 64-bit overflow but is
            // not a strict 32-bit limit: 2147483648 passes, as it must for -2147483648 to be
            // written, while another digit after it throws. Tighter ranges are the business of
            // whoever reads the value.
            if (Value > 0x7FFFFFFF)
                throw TReadError{FLine, "integer out of range"};
            Value = Value * 10 + (FText[FPos] - '0');
            ++FPos;
        }
        Word = FText.substr(start, FPos - start);
        // "12abc" is refused here instead of being split into 12 and abc; the message quotes the
        // number with the first wrong character, '12a'.
        if (FPos < FText.size() && IsIdentPart(FText[FPos]))
            throw TReadError{FLine, "malformed number " +
                                        Quote(Printable(FText.substr(start, FPos - start + 1)))};
    }

    // 'abc'#13#10'def': quoted runs and character codes, with no blanks between them.
    void ReadString()
    {
        Kind = TToken::String;
        while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
            // Both kinds of run append to the same Text, so 'ab'#13 gives three UTF-16 units.
            if (FText[FPos] == '\'')
                Text += FromUtf8(ReadQuoted());
            else
                Text += ReadCharacterCode();
        }
    }

    // A quoted run, in UTF-8; '' stands for one quote. It ends on its own line. Copied a
    // stretch between quotes at a time.
    std::string ReadQuoted()
    {
        std::string utf8;
        ++FPos;
        for (;;) {
            const std::size_t end = FText.find_first_of("'\n\r", FPos);
            if (end == std::string_view::npos || FText[end] != '\'') {
                // With no quote or line break left, `end` is npos; min brings it back to the end
                // of the text.
                FPos = std::min(end, FText.size());
                throw TReadError{FLine, "unterminated string"};
            }
            utf8.append(FText.substr(FPos, end - FPos));
            FPos = end + 1;
            // A second quote directly after the first is a quote in the text, and reading goes on.
            // For 'it''s' the first stretch is "it", the pair adds one quote, and the next stretch
            // adds "s".
            if (FPos < FText.size() && FText[FPos] == '\'') {
                utf8 += '\'';
                ++FPos;
            } else {
                return utf8;
            }
        }
    }

    // #N: the UTF-16 code unit N, as the classic layouts write non-ASCII text.
    char16_t ReadCharacterCode()
    {
        ++FPos;
        // The loop stops once the code passes 0xFFFF, so a long run of digits cannot overflow it:
        // #65536 leaves the loop at 65536 and is refused below. A character beyond the 16-bit
        // range is written as its two surrogates, #55357#56832, which end up side by side in Text.
        std::int64_t code = 0;
        const std::size_t start = FPos;
        while (FPos < FText.size() && IsDigit(FText[FPos]) && code <= 0xFFFF)
            code = code * 10 + (FText[FPos++] - '0');
        if (FPos == start || code > 0xFFFF)
            throw TReadError{FLine, "bad character code after '#'"};
        return static_cast<char16_t>(code);
    }

    std::string_view FText;
    // Index of the first byte not yet read.
    std::size_t FPos = 0;
    // Counts '\n' alone; '\r' is an ordinary blank, so \r\n files get the same line numbers.
    int FLine = 1;
};

// Lexes and parses the text into the layout's objects.
class TParser {
public:
    explicit TParser(std::string_view text) : FLex(text) {}

    // A layout is exactly one root object; text after its `end` is an error.
    TLayoutObject ParseRoot()
    {
        ExpectWord("object");
        TLayoutObject root = ParseObject(1);
        if (FLex.Kind != TToken::End)
            throw TReadError{FLex.Line, "text after the end of the layout: " + FLex.Describe()};
        return root;
    }

private:
    // After `object`: the header, the properties, the nested objects and the `end`.
    TLayoutObject ParseObject(int depth)
    {
        // The root is at depth 1. The limit bounds the recursion, so that deeply nested text ends
        // in an error and not in an exhausted stack.
        if (depth > kMaxLayoutDepth)
            throw TReadError{FLex.Line, "objects nested too deeply"};
        TLayoutObject object;
        object.Line = FLex.Line;
        object.Name = ExpectIdentifier("a component name");
        ExpectSymbol(":");
        // Kept apart from Line because the class name may stand on a later line than the
        // component's name.
        object.ClassLine = FLex.Line;
        object.ClassName = ExpectIdentifier("a class name");
        for (;;) {
            // `end` and `object` are ordinary identifier tokens compared exactly, so neither can
            // be a property's name here, and "End" is read as one.
            if (FLex.Kind == TToken::Identifier && FLex.Word == "end") {
                // Recorded before Next, which moves Line on to the following token.
                object.EndLine = FLex.Line;
                FLex.Next();
                return object;
            }
            if (FLex.Kind == TToken::Identifier && FLex.Word == "object") {
                // ParseObject expects to start on the component's name, past the word `object`.
                FLex.Next();
                object.Children.push_back(ParseObject(depth + 1));
                continue;
            }
            if (FLex.Kind != TToken::Identifier)
                throw TReadError{
                    FLex.Line, "expected a property, 'object' or 'end', found " + FLex.Describe()};
            // Applied before the nested objects are made, so written before them too.
            if (!object.Children.empty())
                throw TReadError{FLex.Line, "the property " + Quote(Printable(FLex.Word)) +
                                                " comes after a nested object; properties " +
                                                "come first"};
            TLayoutProperty property;
            property.Line = FLex.Line;
            // Taken straight from the token, not through ExpectIdentifier, which would refuse a
            // dotted name such as Font.Height.
            property.Name = FLex.Word;
            FLex.Next();
            ExpectSymbol("=");
            property.Value = ReadValue(0);
            object.Properties.push_back(std::move(property));
        }
    }

    // Reads the value that starts at the current token. `depth` counts the lists around it, 0 for
    // a property's own value, and has the same limit as objects, for the same reason.
    TLayoutValue ReadValue(int depth)
    {
        if (depth > kMaxLayoutDepth)
            throw TReadError{FLex.Line, "values nested too deeply"};
        TLayoutValue value;
        switch (FLex.Kind) {
        case TToken::Integer:
            value.Kind = TLayoutValue::TKind::Integer;
            value.Integer = FLex.Value;
            FLex.Next();
            return value;
        case TToken::String: return ReadStringValue();
        case TToken::Identifier:
            value.Kind = TLayoutValue::TKind::Identifier;
            value.Identifier = FLex.Word;
            FLex.Next();
            return value;
        case TToken::Symbol:
            if (FLex.Word == "[")
                return ReadSet();
            if (FLex.Word == "(")
                return ReadList(depth);
            break;
        case TToken::End: break;
        }
        throw TReadError{FLex.Line, "expected a value, found " + FLex.Describe()};
    }

    // 'one' + 'two': parts joined across lines.
    TLayoutValue ReadStringValue()
    {
        TLayoutValue value;
        value.Kind = TLayoutValue::TKind::String;
        value.Text = FLex.Text;
        FLex.Next();
        // The '+' is what joins: in a list, 'a' + 'b' 'c' is the two items 'ab' and 'c'.
        while (FLex.Kind == TToken::Symbol && FLex.Word == "+") {
            FLex.Next();
            if (FLex.Kind != TToken::String)
                throw TReadError{FLex.Line,
                                 "expected a string after '+', found " + FLex.Describe()};
            value.Text += FLex.Text;
            FLex.Next();
        }
        return value;
    }

    // [fsBold, fsItalic]
    TLayoutValue ReadSet()
    {
        TLayoutValue value;
        value.Kind = TLayoutValue::TKind::Set;
        FLex.Next();
        // [] is an empty set. After the first element a comma is required and then a name, so [a
        // b] and [a,] are both errors. The end of the text fails one of those two checks, so the
        // loop cannot run on.
        while (!(FLex.Kind == TToken::Symbol && FLex.Word == "]")) {
            if (!value.SetItems.empty())
                ExpectSymbol(",");
            value.SetItems.push_back(ExpectIdentifier("a set element"));
        }
        FLex.Next();
        return value;
    }

    // ( 'line one' 'line two' ): values without separators.
    TLayoutValue ReadList(int depth)
    {
        TLayoutValue value;
        value.Kind = TLayoutValue::TKind::List;
        FLex.Next();
        while (!(FLex.Kind == TToken::Symbol && FLex.Word == ")")) {
            // Gives a missing ')' its own message; ReadValue would only say that it expected a
            // value.
            if (FLex.Kind == TToken::End)
                throw TReadError{FLex.Line, "unterminated list: expected ')'"};
            value.Items.push_back(ReadValue(depth + 1));
        }
        FLex.Next();
        return value;
    }

    void ExpectWord(std::string_view word)
    {
        if (FLex.Kind != TToken::Identifier || FLex.Word != word)
            throw TReadError{FLex.Line, "expected " + Quote(word) + ", found " + FLex.Describe()};
        FLex.Next();
    }

    void ExpectSymbol(std::string_view symbol)
    {
        if (FLex.Kind != TToken::Symbol || FLex.Word != symbol)
            throw TReadError{FLex.Line, "expected " + Quote(symbol) + ", found " + FLex.Describe()};
        FLex.Next();
    }

    // Takes a plain name for a component, class or set element; dots are refused, as the lexer
    // makes a dotted name one token. `what` is the wording for the message. The word is copied
    // before Next replaces it.
    std::string ExpectIdentifier(std::string_view what)
    {
        if (FLex.Kind != TToken::Identifier || FLex.Word.find('.') != std::string::npos)
            throw TReadError{FLex.Line,
                             "expected " + std::string(what) + ", found " + FLex.Describe()};
        std::string word(FLex.Word);
        FLex.Next();
        return word;
    }

    TLexer FLex;
};

}  // namespace

// The returned tree holds copies of the names and strings, so `text` need not outlive the call.
TLayoutObject ParseLayoutText(std::string_view layoutName, std::string_view text)
{
    TLayoutObject root;
    try {
        // The parser is made inside the try because its lexer reads the first token on
        // construction and may already throw.
        root = TParser(text).ParseRoot();
    } catch (const TReadError& e) {
        ThrowLayoutError(layoutName, e.Line, {e.Message});
    }
    CheckLayoutNames(layoutName, root);
    return root;
}

}  // namespace ui
