/*
 * Decodes a compiled layout into a tree of TLayoutObject and builds a form from such a tree.
 * ReadStoredLayout searches the layouts already read in this run; on a miss, TCompiledReader
 * decodes and checks the bytes. TBuilder then walks the tree, creating components, binding them to
 * published fields and writing properties. The classes and properties it finds stay beside the
 * stored tree, so the next form built from it skips those searches. BuildLayout takes a tree from
 * its caller instead and drops the lookups afterwards.
 */
#include "LayoutReader.h"

#include <algorithm>
#include <memory>

#include "Exceptions.h"

namespace ui {

namespace {

std::string Quote(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

// The message carries no layout name or line. Damaged puts its own place in; for the value
// accessors, TBuilder::Property catches the error and adds layout, line, class and property.
[[noreturn]] void Fail(const std::string& message)
{
    throw ELayoutError(FromUtf8(message));
}

// Reads the compiled form (LayoutReader.h), checking every byte against what it can be.
class TCompiledReader {
public:
    TCompiledReader(std::string_view layoutName, std::string_view bytes)
        : FLayoutName(layoutName), FBytes(bytes)
    {
    }

    TLayoutObject Read()
    {
        // substr stops at the end of the bytes, so input shorter than the magic compares unequal
        // and is refused like a wrong start.
        if (FBytes.substr(0, kCompiledLayoutMagic.size()) != kCompiledLayoutMagic)
            Damaged("it does not start as one");
        FPos = kCompiledLayoutMagic.size();
        if (const int version = Byte(); version != kCompiledLayoutVersion)
            Damaged(("version " + std::to_string(version) + ", not " +
                     std::to_string(kCompiledLayoutVersion))
                        .c_str());
        TLayoutObject root;
        // The root counts as depth 1, so with a limit of 32 there can be 31 levels of children
        // below it.
        Object(root, 1);
        if (FPos != FBytes.size())
            Damaged("bytes after its end");
        CheckLayoutNames(FLayoutName, root);
        return root;
    }

private:
    // One message per fault and the place: the messages stay short in the program.
    [[noreturn]] void Damaged(const char* what) const
    {
        Fail(std::string(FLayoutName) + ": the compiled layout is damaged at byte " +
             std::to_string(FPos) + ": " + what);
    }

    int Byte()
    {
        if (FPos >= FBytes.size())
            Damaged("it ends early");
        return static_cast<unsigned char>(FBytes[FPos++]);
    }

    // Seven bits to a byte, lowest group first; a set high bit means another byte follows. The
    // bytes 0xAC 0x02 give 44 + (2 << 7) = 300.
    std::uint64_t Number()
    {
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const int byte = Byte();
            // The tenth byte has room for bit 63 alone. Anything above 1 would overflow or carry
            // on to an eleventh byte, so this also bounds the loop and keeps the shift below 64.
            if (shift == 63 && byte > 1)
                Damaged("a number too large");
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                return value;
        }
    }

    // A count of things each at least `bytesEach` long: more than what is left is damage.
    std::size_t Count(std::size_t bytesEach)
    {
        const std::uint64_t count = Number();
        // Dividing what is left avoids the overflow that multiplying the count could bring. With
        // 10 bytes left and 4 for each, 2 passes and 3 is refused. Callers resize only after this
        // check, so a damaged count cannot ask for memory out of proportion to the input.
        if (count > (FBytes.size() - FPos) / bytesEach)
            Damaged("a count past its end");
        return static_cast<std::size_t>(count);
    }

    int Line()
    {
        const std::uint64_t line = Number();
        // The upper bound is the largest 32-bit int, so the cast below keeps the value.
        if (line < 1 || line > 0x7FFFFFFF)
            Damaged("a line out of range");
        return static_cast<int>(line);
    }

    // Component and class names have no dots; property names and values may.
    void Name(std::string& into, bool dotted)
    {
        // The length is a single byte, not a Number, so a name has 1 to 255 characters.
        const auto length = static_cast<std::size_t>(Byte());
        if (length == 0 || length > FBytes.size() - FPos)
            Damaged("a name's length");
        const std::string_view name = FBytes.substr(FPos, length);
        const auto start = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        };
        bool valid = start(name[0]);
        // A dot must be followed by a letter or underscore: Font.Height passes, while a trailing
        // dot, two dots in a row or a digit after a dot do not.
        for (std::size_t i = 1; i < length && valid; ++i)
            valid = start(name[i]) || (name[i] >= '0' && name[i] <= '9') ||
                    (dotted && name[i] == '.' && i + 1 < length && start(name[i + 1]));
        if (!valid)
            Damaged("a malformed name");
        FPos += length;
        into = name;
    }

    void Object(TLayoutObject& object, int depth)
    {
        if (depth > kMaxLayoutDepth)
            Damaged("objects nested too deeply");
        Name(object.Name, false);
        Name(object.ClassName, false);
        object.Line = Line();
        object.ClassLine = Line();
        object.EndLine = Line();
        object.Properties.resize(Count(4));  // name, line, kind, value: a byte each at least
        for (TLayoutProperty& property : object.Properties) {
            Name(property.Name, true);
            property.Line = Line();
            Value(property.Value, 0);
        }
        // Two names of at least two bytes each and three lines of at least one make 7, a lower
        // bound for a child.
        object.Children.resize(Count(7));
        for (TLayoutObject& child : object.Children)
            Object(child, depth + 1);
    }

    void Value(TLayoutValue& value, int depth)
    {
        // A property's own value is at depth 0 and each enclosing list adds one. The limit bounds
        // the recursion whatever the bytes say.
        if (depth > kMaxLayoutDepth)
            Damaged("values nested too deeply");
        const int kind = Byte();
        if (kind > static_cast<int>(TLayoutValue::TKind::List)) {
            // Steps back over the kind just read, so that the message names that byte's position.
            --FPos;
            Damaged("a value of unknown kind");
        }
        value.Kind = static_cast<TLayoutValue::TKind>(kind);
        switch (value.Kind) {
        case TLayoutValue::TKind::Integer: {
            const std::uint64_t zigzag = Number();
            // Zigzag: even numbers are the non-negative values, odd ones the negative. 4 gives 2 ^
            // 0 = 2; 5 gives 2 ^ (all bits set) = -3. The arithmetic stays unsigned until the
            // final cast.
            value.Integer = static_cast<std::int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
            return;
        }
        case TLayoutValue::TKind::String:
            // The count is in UTF-16 units of two bytes each, not in characters.
            value.Text.resize(Count(2));
            for (char16_t& unit : value.Text) {
                // The low byte is read in a statement of its own because the operands of | have no
                // fixed order of evaluation. 0xAC 0x20 gives U+20AC.
                const int low = Byte();
                unit = static_cast<char16_t>(low | Byte() << 8);
            }
            return;
        case TLayoutValue::TKind::Identifier: Name(value.Identifier, true); return;
        case TLayoutValue::TKind::Set:
            value.SetItems.resize(Count(2));
            for (std::string& item : value.SetItems)
                Name(item, false);
            return;
        case TLayoutValue::TKind::List:
            // An item takes at least its kind and one byte of content; an empty string or list
            // still has its count.
            value.Items.resize(Count(2));
            for (TLayoutValue& item : value.Items)
                Value(item, depth + 1);
            return;
        }
    }

    std::string_view FLayoutName;
    std::string_view FBytes;
    // The next byte to read. It never passes FBytes.size(), so the subtractions in Count and Name
    // cannot wrap.
    std::size_t FPos = 0;
};

// What building looked up, kept by the one stored layout that owns it for the next form built
// from it (a class's information lives for the run): in the order the builder meets them,
// each nested object's class, and each property as found on the class it was looked up for.
struct TLayoutLookups {
    // Of is the class that was searched; null means this place has not been looked up yet.
    struct TPropertyLookup {
        const TClassInfo* Of = nullptr;
        const TPropertyInfo* Found = nullptr;
    };
    std::vector<const TClassInfo*> Classes;
    std::vector<TPropertyLookup> Properties;
};

// Builds the form from the layout: creates every nested object by class name, binds it to its
// published field and writes every property, checking names as it goes.
class TBuilder {
public:
    TBuilder(TComponent& form, const TClassInfo& formClass, const TPublished& published,
             std::string_view layoutName, TLayoutLookups& lookups)
        : FForm(form),
          FFormClass(formClass),
          FPublished(published),
          FLayoutName(layoutName),
          FLookups(lookups)
    {
    }

    void Build(const TLayoutObject& root)
    {
        // Checked before the form is changed in any way.
        if (root.ClassName != FPublished.ClassName())
            Refuse(root.ClassLine, {"the layout is for '", root.ClassName, "', not for '",
                                    FPublished.ClassName(), "'"});
        FForm.SetName(String(root.Name.begin(), root.Name.end()));
        Contents(root, FForm, FFormClass);
        // Names are unique and every nested object is bound to a field, or building would
        // have stopped: so all fields are bound when there are as many objects as fields.
        if (FBound != FPublished.Fields().size())
            MissingField(root);
    }

private:
    // An object's properties are written before its children are created. This fixed order also
    // numbers the lookups, so the same tree must give the same sequence in each build.
    void Contents(const TLayoutObject& object, TComponent& component, const TClassInfo& info)
    {
        for (const TLayoutProperty& property : object.Properties)
            Property(property, component, info, object.ClassName);
        for (const TLayoutObject& child : object.Children)
            Child(child, component);
    }

    void Child(const TLayoutObject& object, TComponent& parent)
    {
        // Numbered before descending: Panel1 holding Button1, followed by Label1 beside the panel,
        // get 0, 1 and 2.
        const std::size_t index = FClassIndex++;
        if (index >= FLookups.Classes.size())
            FLookups.Classes.resize(index + 1, nullptr);
        if (FLookups.Classes[index] == nullptr)
            FLookups.Classes[index] = FindClass(object.ClassName);
        const TClassInfo* info = FLookups.Classes[index];
        // A class that is known but has no Create function cannot be made from a layout and gets
        // the same message.
        if (info == nullptr || info->Create == nullptr)
            Refuse(object.ClassLine, {"unknown class '", object.ClassName, "'"});
        const TFieldInfo* field = FPublished.FindField(object.Name);
        if (field == nullptr)
            Refuse(object.Line,
                   {"unknown field '", object.Name, "' in '", FPublished.ClassName(), "'"});
        TComponent* child = info->Create(&FForm);  // owned by the form from here on
        child->SetName(String(object.Name.begin(), object.Name.end()));
        // The parent is set before Contents writes the child's own properties, so those writes
        // find the child already placed.
        if (!child->SetParentComponent(&parent))
            Refuse(object.Line,
                   {"'", object.Name, "' cannot be placed on '", ToUtf8(parent.Name()), "'"});
        if (!field->Bind(FForm, *child))
            Refuse(object.Line, {"the field '", object.Name, "' is a '", field->TypeName,
                                 "', not a '", object.ClassName, "'"});
        ++FBound;
        Contents(object, *child, *info);
    }

    void Property(const TLayoutProperty& property, TComponent& target, const TClassInfo& info,
                  const std::string& className)
    {
        const std::size_t index = FPropertyIndex++;
        if (index >= FLookups.Properties.size())
            FLookups.Properties.resize(index + 1);
        TLayoutLookups::TPropertyLookup& lookup = FLookups.Properties[index];
        // The position alone is not enough: the form's own properties are looked up on the class
        // the caller passes, which may differ between builds of one stored layout.
        if (lookup.Of != &info)
            lookup = {&info, info.FindProperty(property.Name)};
        if (lookup.Found == nullptr)
            Refuse(property.Line, {"unknown property '", property.Name, "' of '", className, "'"});
        try {
            // Value accessors throw just what they expected. The rethrow adds the place, giving
            // for example "Main:12: TButton.Width: expected an integer". Exceptions of other types
            // pass through unchanged.
            lookup.Found->Write(target, property.Value, {FForm, FPublished});
        } catch (const ELayoutError& e) {
            Refuse(property.Line, {className, ".", property.Name, ": ", ToUtf8(e.Message())});
        }
    }

    [[noreturn]] void MissingField(const TLayoutObject& root) const
    {
        std::vector<const std::string*> names;
        // A lambda cannot name itself, so it is handed itself as a parameter in order to recurse.
        const auto collect = [&](const TLayoutObject& object, const auto& self) -> void {
            for (const TLayoutObject& child : object.Children) {
                names.push_back(&child.Name);
                self(child, self);
            }
        };
        collect(root, collect);
        for (const TFieldInfo& field : FPublished.Fields())
            if (std::none_of(names.begin(), names.end(),
                             [&](const std::string* name) { return *name == field.Name; }))
                Refuse(root.EndLine, {"the layout has no component for the field '", field.Name,
                                      "' of '", FPublished.ClassName(), "'"});
        // Reached when each field's name does occur in the layout although the counts differ; the
        // function must not return.
        Refuse(root.EndLine, {"the layout has fields left unbound"});
    }

    [[noreturn]] void Refuse(int line, std::initializer_list<std::string_view> message) const
    {
        ThrowLayoutError(FLayoutName, line, message);
    }

    TComponent& FForm;
    const TClassInfo& FFormClass;
    const TPublished& FPublished;
    std::string_view FLayoutName;
    TLayoutLookups& FLookups;
    // These counters start at zero and are not reset, so a TBuilder serves for one Build.
    std::size_t FClassIndex = 0;
    std::size_t FPropertyIndex = 0;
    std::size_t FBound = 0;
};

void Build(const TLayoutObject& root, TComponent& form, const TClassInfo& formClass,
           const TPublished& published, std::string_view layoutName, TLayoutLookups& lookups)
{
    TBuilder(form, formClass, published, layoutName, lookups).Build(root);
}

// A form's compiled layout as read once, with what building it looked up.
class TStoredLayout {
public:
    // Keeps copies of both strings, since the object outlives the caller's views. If reading
    // throws, no object comes into being and Find adds nothing to its list.
    TStoredLayout(std::string_view layoutName, std::string_view compiled)
        : FName(layoutName), FCompiled(compiled), FRoot(ReadCompiledLayout(layoutName, compiled))
    {
    }

    bool Is(std::string_view layoutName, std::string_view compiled) const
    {
        return FName == layoutName && FCompiled == compiled;
    }
    void Build(TComponent& form, const TClassInfo& formClass, const TPublished& published,
               std::string_view layoutName)
    {
        // The qualification is needed: inside the class, plain Build would find this member and
        // not the free function.
        ui::Build(FRoot, form, formClass, published, layoutName, FLookups);
    }

private:
    std::string FName;
    std::string FCompiled;
    TLayoutObject FRoot;
    TLayoutLookups FLookups;
};

// Every stored layout read in this run: every product window is built from the same one. A
// layout is kept for the run once read, so that none goes while a form is built from it; a
// name read with other bytes (only tests do) is another layout.
class TStoredLayouts {
public:
    TStoredLayout& Find(std::string_view layoutName, std::string_view compiled)
    {
        for (const std::unique_ptr<TStoredLayout>& layout : FLayouts)
            if (layout->Is(layoutName, compiled))
                return *layout;
        FLayouts.push_back(std::make_unique<TStoredLayout>(layoutName, compiled));
        return *FLayouts.back();
    }

private:
    // Held by pointer so that a layout keeps its address when the vector grows; a reference from
    // Find stays valid if building one form causes another layout to be read.
    std::vector<std::unique_ptr<TStoredLayout>> FLayouts;
};

TStoredLayouts& StoredLayouts()
{
    static TStoredLayouts layouts;
    return layouts;
}

}  // namespace

int TLayoutValue::AsInteger(int minimum, int maximum) const
{
    if (Kind != TKind::Integer)
        Fail("expected an integer");
    // Both bounds are inclusive and compared in 64 bits before narrowing; otherwise 4294967297
    // could slip through as 1.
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
    // The spelling must match exactly: "true" is refused, as is the integer 1.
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

// The name is looked up among the form's published methods, and the event is made for that form,
// whichever component's property receives it.
TNotifyEvent TLayoutValue::AsHandler(const TLayoutTarget& form) const
{
    const std::string& name = AsIdentifier();
    const TMethodInfo* method = form.Published.FindMethod(name);
    if (method == nullptr)
        Fail("unknown handler " + Quote(name) + " in " + Quote(form.Published.ClassName()));
    return method->Make(form.Form);
}

TLayoutObject ReadCompiledLayout(std::string_view layoutName, std::string_view compiled)
{
    return TCompiledReader(layoutName, compiled).Read();
}

void BuildLayout(const TLayoutObject& root, TComponent& form, const TClassInfo& formClass,
                 const TPublished& published, std::string_view layoutName)
{
    // Lookups go by position in one particular tree, so they are not kept for the next call, which
    // may bring another.
    TLayoutLookups lookups;
    Build(root, form, formClass, published, layoutName, lookups);
}

void ReadStoredLayout(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                      std::string_view layoutName, std::string_view compiled)
{
    StoredLayouts().Find(layoutName, compiled).Build(form, formClass, published, layoutName);
}

}  // namespace ui
