#include "LayoutReader.h"

#include <set>

#include "Exceptions.h"

namespace ui {

namespace {

constexpr int kMaxDepth = 32;

// Errors raised while reading carry the line; the reader adds the layout's name.
struct TReadError {
    int Line;
    std::string Message;
};

std::string Quote(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

std::string Printable(std::string_view text)
{
    std::string out;
    for (char c : text) {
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

class TLexer {
public:
    explicit TLexer(std::string_view text) : FText(text) { Next(); }

    TToken Kind = TToken::End;
    std::string Word;  // identifier (dots included), symbol, or the integer's digits
    String Text;       // a string's value
    std::int64_t Value = 0;
    int Line = 1;

    void Next()
    {
        SkipBlanks();
        Line = FLine;
        Word.clear();
        Text.clear();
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
            ReadString();
        } else if (c == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1])) {
            ++FPos;
            ReadInteger();
            Value = -Value;
            Word = "-" + Word;
        } else if (std::string_view("=:[](),+").find(c) != std::string_view::npos) {
            Kind = TToken::Symbol;
            Word = std::string(1, c);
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
        Word = std::string(FText.substr(start, FPos - start));
    }

    void ReadInteger()
    {
        Kind = TToken::Integer;
        Value = 0;
        const std::size_t start = FPos;
        while (FPos < FText.size() && IsDigit(FText[FPos])) {
            if (Value > 0x7FFFFFFF)
                throw TReadError{FLine, "integer out of range"};
            Value = Value * 10 + (FText[FPos] - '0');
            ++FPos;
        }
        Word = std::string(FText.substr(start, FPos - start));
        if (FPos < FText.size() && IsIdentPart(FText[FPos]))
            throw TReadError{FLine, "malformed number " +
                                        Quote(Printable(FText.substr(start, FPos - start + 1)))};
    }

    // 'abc'#13#10'def': quoted runs and character codes, with no blanks between them.
    void ReadString()
    {
        Kind = TToken::String;
        while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
            if (FText[FPos] == '\'')
                Text += FromUtf8(ReadQuoted());
            else
                Text += ReadCharacterCode();
        }
    }

    // A quoted run, in UTF-8; '' stands for one quote. It ends on its own line.
    std::string ReadQuoted()
    {
        std::string utf8;
        ++FPos;
        for (;;) {
            if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                throw TReadError{FLine, "unterminated string"};
            if (FText[FPos] != '\'') {
                utf8 += FText[FPos++];
            } else if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                utf8 += '\'';
                FPos += 2;
            } else {
                ++FPos;
                return utf8;
            }
        }
    }

    // #N: the UTF-16 code unit N, as the classic layouts write non-ASCII text.
    char16_t ReadCharacterCode()
    {
        ++FPos;
        std::int64_t code = 0;
        const std::size_t start = FPos;
        while (FPos < FText.size() && IsDigit(FText[FPos]) && code <= 0xFFFF)
            code = code * 10 + (FText[FPos++] - '0');
        if (FPos == start || code > 0xFFFF)
            throw TReadError{FLine, "bad character code after '#'"};
        return static_cast<char16_t>(code);
    }

    std::string_view FText;
    std::size_t FPos = 0;
    int FLine = 1;
};

class TReader {
public:
    TReader(TComponent& form, const TClassInfo& formClass, const TPublished& published,
            std::string_view text)
        : FForm(form), FFormClass(formClass), FPublished(published), FLex(text)
    {
    }

    void Read()
    {
        ExpectWord("object");
        const int line = FLex.Line;
        const std::string name = ExpectIdentifier("a component name");
        ExpectSymbol(":");
        const int classLine = FLex.Line;
        const std::string className = ExpectIdentifier("a class name");
        if (className != FPublished.ClassName())
            throw TReadError{classLine, "the layout is for " + Quote(className) + ", not for " +
                                            Quote(FPublished.ClassName())};
        (void)line;
        FForm.SetName(FromUtf8(name));
        ReadBody(FForm, FFormClass, className, 1);
        if (FLex.Kind != TToken::End)
            throw TReadError{FLex.Line, "text after the end of the layout: " + FLex.Describe()};
        for (const TFieldInfo& field : FPublished.Fields())
            if (FBound.count(std::string(field.Name)) == 0)
                throw TReadError{FLex.Line, "the layout has no component for the field " +
                                                Quote(field.Name) + " of " +
                                                Quote(FPublished.ClassName())};
    }

private:
    void ReadBody(TComponent& target, const TClassInfo& info, const std::string& className,
                  int depth)
    {
        std::set<std::string> written;
        for (;;) {
            if (FLex.Kind == TToken::Identifier && FLex.Word == "end") {
                FLex.Next();
                return;
            }
            if (FLex.Kind == TToken::Identifier && FLex.Word == "object") {
                FLex.Next();
                ReadChild(target, depth + 1);
                continue;
            }
            if (FLex.Kind != TToken::Identifier)
                throw TReadError{
                    FLex.Line, "expected a property, 'object' or 'end', found " + FLex.Describe()};
            const int line = FLex.Line;
            const std::string property = FLex.Word;
            FLex.Next();
            ExpectSymbol("=");
            const TPropertyInfo* prop = info.FindProperty(property);
            if (prop == nullptr)
                throw TReadError{line,
                                 "unknown property " + Quote(property) + " of " + Quote(className)};
            if (!written.insert(property).second)
                throw TReadError{line, "property " + Quote(property) + " is set twice"};
            TLayoutValue value = ReadValue(0);
            value.Published = &FPublished;
            value.Form = &FForm;
            try {
                prop->Write(target, value);
            } catch (const ELayoutError& e) {
                throw TReadError{line, className + "." + property + ": " + ToUtf8(e.Message())};
            }
        }
    }

    void ReadChild(TComponent& parent, int depth)
    {
        if (depth > kMaxDepth)
            throw TReadError{FLex.Line, "objects nested too deeply"};
        const int line = FLex.Line;
        const std::string name = ExpectIdentifier("a component name");
        ExpectSymbol(":");
        const int classLine = FLex.Line;
        const std::string className = ExpectIdentifier("a class name");
        const TClassInfo* info = FindClass(className);
        if (info == nullptr || info->Create == nullptr)
            throw TReadError{classLine, "unknown class " + Quote(className)};
        if (FNames.count(name) != 0)
            throw TReadError{line, "a component named " + Quote(name) + " already exists"};
        const TFieldInfo* field = FPublished.FindField(name);
        if (field == nullptr)
            throw TReadError{
                line, "unknown field " + Quote(name) + " in " + Quote(FPublished.ClassName())};
        TComponent* child = info->Create(&FForm);  // owned by the form from here on
        child->SetName(FromUtf8(name));
        FNames.insert(name);
        if (!child->SetParentComponent(&parent))
            throw TReadError{line,
                             Quote(name) + " cannot be placed on " + Quote(ToUtf8(parent.Name()))};
        if (!field->Bind(FForm, *child))
            throw TReadError{line, "the field " + Quote(name) + " is a " + Quote(field->TypeName) +
                                       ", not a " + Quote(className)};
        FBound.insert(name);
        ReadBody(*child, *info, className, depth);
    }

    TLayoutValue ReadValue(int depth)
    {
        if (depth > kMaxDepth)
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

    std::string ExpectIdentifier(std::string_view what)
    {
        if (FLex.Kind != TToken::Identifier || FLex.Word.find('.') != std::string::npos)
            throw TReadError{FLex.Line,
                             "expected " + std::string(what) + ", found " + FLex.Describe()};
        std::string word = FLex.Word;
        FLex.Next();
        return word;
    }

    TComponent& FForm;
    const TClassInfo& FFormClass;
    const TPublished& FPublished;
    TLexer FLex;
    std::set<std::string> FNames;
    std::set<std::string> FBound;
};

[[noreturn]] void Fail(const std::string& message)
{
    throw ELayoutError(FromUtf8(message));
}

}  // namespace

int TLayoutValue::AsInteger(int minimum, int maximum) const
{
    if (Kind != TKind::Integer)
        Fail("expected an integer");
    if (Integer < minimum || Integer > maximum)
        Fail("value " + std::to_string(Integer) + " is outside " + std::to_string(minimum) + ".." +
             std::to_string(maximum));
    return static_cast<int>(Integer);
}

const String& TLayoutValue::AsString() const
{
    if (Kind != TKind::String)
        Fail("expected a string");
    return Text;
}

const std::string& TLayoutValue::AsIdentifier() const
{
    if (Kind != TKind::Identifier)
        Fail("expected a name");
    return Identifier;
}

bool TLayoutValue::AsBoolean() const
{
    if (Kind == TKind::Identifier && Identifier == "True")
        return true;
    if (Kind == TKind::Identifier && Identifier == "False")
        return false;
    Fail("expected True or False");
}

std::vector<String> TLayoutValue::AsStrings() const
{
    if (Kind != TKind::List)
        Fail("expected a list of strings in ( )");
    std::vector<String> lines;
    lines.reserve(Items.size());
    for (const TLayoutValue& item : Items)
        lines.push_back(item.AsString());
    return lines;
}

TNotifyEvent TLayoutValue::AsHandler() const
{
    const std::string& name = AsIdentifier();
    const TMethodInfo* method = Published != nullptr ? Published->FindMethod(name) : nullptr;
    if (method == nullptr || Form == nullptr)
        Fail("unknown handler " + Quote(name) +
             (Published != nullptr ? " in " + Quote(Published->ClassName()) : std::string()));
    return method->Make(*Form);
}

void ReadLayoutText(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                    std::string_view layoutName, std::string_view text)
{
    try {
        TReader(form, formClass, published, text).Read();
    } catch (const TReadError& e) {
        throw ELayoutError(
            FromUtf8(std::string(layoutName) + ":" + std::to_string(e.Line) + ": " + e.Message));
    }
}

}  // namespace ui
