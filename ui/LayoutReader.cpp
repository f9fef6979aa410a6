#include "LayoutReader.h"

#include <algorithm>
#include <map>
#include <memory>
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
    // Identifier (dots included), symbol, or the integer's digits: a view of the text, which
    // outlives the lexer.
    std::string_view Word;
    String Text;  // a string's value
    std::int64_t Value = 0;
    int Line = 1;

    void Next()
    {
        SkipBlanks();
        Line = FLine;
        Word = {};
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
            const std::size_t sign = FPos++;
            ReadInteger();
            Value = -Value;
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
            if (Value > 0x7FFFFFFF)
                throw TReadError{FLine, "integer out of range"};
            Value = Value * 10 + (FText[FPos] - '0');
            ++FPos;
        }
        Word = FText.substr(start, FPos - start);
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

    // A quoted run, in UTF-8; '' stands for one quote. It ends on its own line. Copied a
    // stretch between quotes at a time.
    std::string ReadQuoted()
    {
        std::string utf8;
        ++FPos;
        for (;;) {
            const std::size_t end = FText.find_first_of("'\n\r", FPos);
            if (end == std::string_view::npos || FText[end] != '\'') {
                FPos = std::min(end, FText.size());
                throw TReadError{FLine, "unterminated string"};
            }
            utf8.append(FText.substr(FPos, end - FPos));
            FPos = end + 1;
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

}  // namespace

// What reading the text found, in the order the reader found it: each object's header, each
// property with its value, each end, and the syntax error where the text stopped making sense.
// Applying the steps in this order raises the same first error as reading and building at once.
struct TLayoutStep {
    enum class TKind { Root, Child, Property, EndChild, EndRoot, Error };

    TKind Kind = TKind::Error;
    int Line = 0;          // the name's line; the error's line
    int ClassLine = 0;     // Root and Child: the class name's line
    std::string Name;      // component or property name; the error's message
    String ComponentName;  // Root and Child: the name as the component carries it
    std::string ClassName;
    TLayoutValue Value;     // Property
    bool HasValue = false;  // false: the value did not parse; an Error step follows
    // Found while parsing, as the text alone tells it, so that building looks nothing up of
    // its own: a property set before on the same object, a component name used before.
    bool Repeated = false;
    // What building looked up, kept for the next form built from these steps (a class's
    // information lives for the run): Child's class, and Property's property as found on
    // PropertyOf.
    mutable const TClassInfo* Class = nullptr;
    mutable const TClassInfo* PropertyOf = nullptr;
    mutable const TPropertyInfo* Found = nullptr;
};

class TParsedLayout {
public:
    std::vector<TLayoutStep> Steps;
    std::vector<std::string> ChildNames;  // every nested object's name, once
};

namespace {

// Lexes and parses the text into steps; the first syntax error becomes the last step.
class TParser {
public:
    TParser(std::string_view text, TParsedLayout& layout)
        : FSteps(layout.Steps), FChildNames(layout.ChildNames), FText(text)
    {
    }

    void Parse()
    {
        try {
            TLexer lexer(FText);
            FLex = &lexer;
            ParseRoot();
        } catch (const TReadError& e) {
            TLayoutStep error;
            error.Kind = TLayoutStep::TKind::Error;
            error.Line = e.Line;
            error.Name = e.Message;
            FSteps.push_back(std::move(error));
        }
    }

private:
    TLexer& Lex() { return *FLex; }

    void ParseRoot()
    {
        ExpectWord("object");
        TLayoutStep root;
        root.Kind = TLayoutStep::TKind::Root;
        root.Line = Lex().Line;
        root.Name = ExpectIdentifier("a component name");
        ExpectSymbol(":");
        root.ClassLine = Lex().Line;
        root.ClassName = ExpectIdentifier("a class name");
        root.ComponentName = FromUtf8(root.Name);
        FSteps.push_back(std::move(root));
        ParseBody(1);
        if (Lex().Kind != TToken::End)
            throw TReadError{Lex().Line, "text after the end of the layout: " + Lex().Describe()};
        TLayoutStep end;
        end.Kind = TLayoutStep::TKind::EndRoot;
        end.Line = Lex().Line;
        FSteps.push_back(std::move(end));
    }

    void ParseBody(int depth)
    {
        std::set<std::string_view> written;  // views of the text
        for (;;) {
            if (Lex().Kind == TToken::Identifier && Lex().Word == "end") {
                Lex().Next();
                return;
            }
            if (Lex().Kind == TToken::Identifier && Lex().Word == "object") {
                Lex().Next();
                ParseChild(depth + 1);
                continue;
            }
            if (Lex().Kind != TToken::Identifier)
                throw TReadError{Lex().Line, "expected a property, 'object' or 'end', found " +
                                                 Lex().Describe()};
            TLayoutStep property;
            property.Kind = TLayoutStep::TKind::Property;
            property.Line = Lex().Line;
            property.Name = Lex().Word;
            property.Repeated = !written.insert(Lex().Word).second;
            Lex().Next();
            ExpectSymbol("=");
            // Pushed before the value is read: a property unknown to its class is reported
            // before anything wrong with its value.
            FSteps.push_back(std::move(property));
            TLayoutValue value = ReadValue(0);
            FSteps.back().Value = std::move(value);
            FSteps.back().HasValue = true;
        }
    }

    void ParseChild(int depth)
    {
        if (depth > kMaxDepth)
            throw TReadError{Lex().Line, "objects nested too deeply"};
        TLayoutStep child;
        child.Kind = TLayoutStep::TKind::Child;
        child.Line = Lex().Line;
        child.Name = ExpectIdentifier("a component name");
        ExpectSymbol(":");
        child.ClassLine = Lex().Line;
        child.ClassName = ExpectIdentifier("a class name");
        child.ComponentName = FromUtf8(child.Name);
        child.Repeated =
            std::find(FChildNames.begin(), FChildNames.end(), child.Name) != FChildNames.end();
        if (!child.Repeated)
            FChildNames.push_back(child.Name);
        FSteps.push_back(std::move(child));
        ParseBody(depth);
        TLayoutStep end;
        end.Kind = TLayoutStep::TKind::EndChild;
        FSteps.push_back(std::move(end));
    }

    TLayoutValue ReadValue(int depth)
    {
        if (depth > kMaxDepth)
            throw TReadError{Lex().Line, "values nested too deeply"};
        TLayoutValue value;
        switch (Lex().Kind) {
        case TToken::Integer:
            value.Kind = TLayoutValue::TKind::Integer;
            value.Integer = Lex().Value;
            Lex().Next();
            return value;
        case TToken::String: return ReadStringValue();
        case TToken::Identifier:
            value.Kind = TLayoutValue::TKind::Identifier;
            value.Identifier = Lex().Word;
            Lex().Next();
            return value;
        case TToken::Symbol:
            if (Lex().Word == "[")
                return ReadSet();
            if (Lex().Word == "(")
                return ReadList(depth);
            break;
        case TToken::End: break;
        }
        throw TReadError{Lex().Line, "expected a value, found " + Lex().Describe()};
    }

    // 'one' + 'two': parts joined across lines.
    TLayoutValue ReadStringValue()
    {
        TLayoutValue value;
        value.Kind = TLayoutValue::TKind::String;
        value.Text = Lex().Text;
        Lex().Next();
        while (Lex().Kind == TToken::Symbol && Lex().Word == "+") {
            Lex().Next();
            if (Lex().Kind != TToken::String)
                throw TReadError{Lex().Line,
                                 "expected a string after '+', found " + Lex().Describe()};
            value.Text += Lex().Text;
            Lex().Next();
        }
        return value;
    }

    // [fsBold, fsItalic]
    TLayoutValue ReadSet()
    {
        TLayoutValue value;
        value.Kind = TLayoutValue::TKind::Set;
        Lex().Next();
        while (!(Lex().Kind == TToken::Symbol && Lex().Word == "]")) {
            if (!value.SetItems.empty())
                ExpectSymbol(",");
            value.SetItems.push_back(ExpectIdentifier("a set element"));
        }
        Lex().Next();
        return value;
    }

    // ( 'line one' 'line two' ): values without separators.
    TLayoutValue ReadList(int depth)
    {
        TLayoutValue value;
        value.Kind = TLayoutValue::TKind::List;
        Lex().Next();
        while (!(Lex().Kind == TToken::Symbol && Lex().Word == ")")) {
            if (Lex().Kind == TToken::End)
                throw TReadError{Lex().Line, "unterminated list: expected ')'"};
            value.Items.push_back(ReadValue(depth + 1));
        }
        Lex().Next();
        return value;
    }

    void ExpectWord(std::string_view word)
    {
        if (Lex().Kind != TToken::Identifier || Lex().Word != word)
            throw TReadError{Lex().Line, "expected " + Quote(word) + ", found " + Lex().Describe()};
        Lex().Next();
    }

    void ExpectSymbol(std::string_view symbol)
    {
        if (Lex().Kind != TToken::Symbol || Lex().Word != symbol)
            throw TReadError{Lex().Line,
                             "expected " + Quote(symbol) + ", found " + Lex().Describe()};
        Lex().Next();
    }

    std::string ExpectIdentifier(std::string_view what)
    {
        if (Lex().Kind != TToken::Identifier || Lex().Word.find('.') != std::string::npos)
            throw TReadError{Lex().Line,
                             "expected " + std::string(what) + ", found " + Lex().Describe()};
        std::string word(Lex().Word);
        Lex().Next();
        return word;
    }

    std::vector<TLayoutStep>& FSteps;
    std::vector<std::string>& FChildNames;
    std::string_view FText;
    TLexer* FLex = nullptr;
};

// Builds the form from the steps: creates every nested object by class name, binds it to its
// published field and writes every property, checking names as it goes.
class TBuilder {
public:
    TBuilder(TComponent& form, const TClassInfo& formClass, const TPublished& published)
        : FForm(form), FFormClass(formClass), FPublished(published)
    {
    }

    void Build(const TParsedLayout& layout)
    {
        FLayout = &layout;
        for (const TLayoutStep& step : layout.Steps) {
            switch (step.Kind) {
            case TLayoutStep::TKind::Root: Root(step); break;
            case TLayoutStep::TKind::Child: Child(step); break;
            case TLayoutStep::TKind::Property: Property(step); break;
            case TLayoutStep::TKind::EndChild: FObjects.pop_back(); break;
            case TLayoutStep::TKind::EndRoot: EndRoot(step); break;
            case TLayoutStep::TKind::Error: throw TReadError{step.Line, step.Name};
            }
        }
    }

private:
    // The object whose properties are being written, and which of them the layout has set.
    struct TObject {
        TComponent* Component;
        const TClassInfo* Info;
        const std::string* ClassName;
    };

    void Root(const TLayoutStep& step)
    {
        if (step.ClassName != FPublished.ClassName())
            throw TReadError{step.ClassLine, "the layout is for " + Quote(step.ClassName) +
                                                 ", not for " + Quote(FPublished.ClassName())};
        FForm.SetName(step.ComponentName);
        FObjects.push_back({&FForm, &FFormClass, &step.ClassName});
    }

    void Child(const TLayoutStep& step)
    {
        const std::string& name = step.Name;
        if (step.Class == nullptr)
            step.Class = FindClass(step.ClassName);
        const TClassInfo* info = step.Class;
        if (info == nullptr || info->Create == nullptr)
            throw TReadError{step.ClassLine, "unknown class " + Quote(step.ClassName)};
        if (step.Repeated)
            throw TReadError{step.Line, "a component named " + Quote(name) + " already exists"};
        const TFieldInfo* field = FPublished.FindField(name);
        if (field == nullptr)
            throw TReadError{
                step.Line, "unknown field " + Quote(name) + " in " + Quote(FPublished.ClassName())};
        TComponent& parent = *FObjects.back().Component;
        TComponent* child = info->Create(&FForm);  // owned by the form from here on
        child->SetName(step.ComponentName);
        if (!child->SetParentComponent(&parent))
            throw TReadError{step.Line,
                             Quote(name) + " cannot be placed on " + Quote(ToUtf8(parent.Name()))};
        if (!field->Bind(FForm, *child))
            throw TReadError{step.Line, "the field " + Quote(name) + " is a " +
                                            Quote(field->TypeName) + ", not a " +
                                            Quote(step.ClassName)};
        FObjects.push_back({child, info, &step.ClassName});
    }

    void Property(const TLayoutStep& step)
    {
        TObject& target = FObjects.back();
        if (step.PropertyOf != target.Info) {
            step.Found = target.Info->FindProperty(step.Name);
            step.PropertyOf = target.Info;
        }
        const TPropertyInfo* prop = step.Found;
        if (prop == nullptr)
            throw TReadError{step.Line, "unknown property " + Quote(step.Name) + " of " +
                                            Quote(*target.ClassName)};
        if (step.Repeated)
            throw TReadError{step.Line, "property " + Quote(step.Name) + " is set twice"};
        if (!step.HasValue)
            return;  // the error step that follows says why
        try {
            prop->Write(*target.Component, step.Value, {FForm, FPublished});
        } catch (const ELayoutError& e) {
            throw TReadError{step.Line,
                             *target.ClassName + "." + step.Name + ": " + ToUtf8(e.Message())};
        }
    }

    // Every nested object is bound to its field by now, or building would have stopped.
    void EndRoot(const TLayoutStep& step)
    {
        const std::vector<std::string>& bound = FLayout->ChildNames;
        for (const TFieldInfo& field : FPublished.Fields())
            if (std::find(bound.begin(), bound.end(), field.Name) == bound.end())
                throw TReadError{step.Line, "the layout has no component for the field " +
                                                Quote(field.Name) + " of " +
                                                Quote(FPublished.ClassName())};
    }

    TComponent& FForm;
    const TClassInfo& FFormClass;
    const TPublished& FPublished;
    const TParsedLayout* FLayout = nullptr;
    std::vector<TObject> FObjects;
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

TNotifyEvent TLayoutValue::AsHandler(const TLayoutTarget& form) const
{
    const std::string& name = AsIdentifier();
    const TMethodInfo* method = form.Published.FindMethod(name);
    if (method == nullptr)
        Fail("unknown handler " + Quote(name) + " in " + Quote(form.Published.ClassName()));
    return method->Make(form.Form);
}

std::shared_ptr<const TParsedLayout> ParseLayoutText(std::string_view text)
{
    auto layout = std::make_shared<TParsedLayout>();
    TParser(text, *layout).Parse();
    return layout;
}

void BuildFromLayout(const TParsedLayout& layout, TComponent& form, const TClassInfo& formClass,
                     const TPublished& published, std::string_view layoutName)
{
    try {
        TBuilder(form, formClass, published).Build(layout);
    } catch (const TReadError& e) {
        throw ELayoutError(
            FromUtf8(std::string(layoutName) + ":" + std::to_string(e.Line) + ": " + e.Message));
    }
}

void ReadLayoutText(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                    std::string_view layoutName, std::string_view text)
{
    BuildFromLayout(*ParseLayoutText(text), form, formClass, published, layoutName);
}

void ReadStoredLayout(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                      std::string_view layoutName, std::string_view text)
{
    // One parsed layout per name, kept for the run: every product window is built from the
    // same text. The text is compared, not only its address, so a name read with another text
    // is parsed again.
    struct TCached {
        std::string Text;
        std::shared_ptr<const TParsedLayout> Layout;
    };
    static std::map<std::string, TCached, std::less<>> cache;
    auto found = cache.find(layoutName);
    if (found == cache.end() || found->second.Text != text) {
        TCached parsed{std::string(text), ParseLayoutText(text)};
        found = cache.insert_or_assign(std::string(layoutName), std::move(parsed)).first;
    }
    // Held here too: a handler run while building could read another text under this name.
    const std::shared_ptr<const TParsedLayout> layout = found->second.Layout;
    BuildFromLayout(*layout, form, formClass, published, layoutName);
}

}  // namespace ui
