#include "LayoutReader.h"

#include <algorithm>
#include <map>
#include <memory>

#include "Exceptions.h"

namespace ui {

namespace {

std::string Quote(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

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
        if (FBytes.substr(0, kCompiledLayoutMagic.size()) != kCompiledLayoutMagic)
            Damaged("it does not start as one");
        FPos = kCompiledLayoutMagic.size();
        if (const int version = Byte(); version != kCompiledLayoutVersion)
            Damaged("version " + std::to_string(version) + ", not " +
                    std::to_string(kCompiledLayoutVersion));
        TLayoutObject root = Object(1);
        if (FPos != FBytes.size())
            Damaged(std::to_string(FBytes.size() - FPos) + " bytes after its end");
        CheckLayoutNames(FLayoutName, root);
        return root;
    }

private:
    [[noreturn]] void Damaged(const std::string& what) const
    {
        Fail(std::string(FLayoutName) + ": the compiled layout is damaged: " + what + " (at byte " +
             std::to_string(FPos) + " of " + std::to_string(FBytes.size()) + ")");
    }

    int Byte()
    {
        if (FPos >= FBytes.size())
            Damaged("it ends early");
        return static_cast<unsigned char>(FBytes[FPos++]);
    }

    std::uint64_t Number()
    {
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const int byte = Byte();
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
        if (count > (FBytes.size() - FPos) / bytesEach)
            Damaged("a count of " + std::to_string(count) + " past its end");
        return static_cast<std::size_t>(count);
    }

    int Line()
    {
        const std::uint64_t line = Number();
        if (line < 1 || line > 0x7FFFFFFF)
            Damaged("line " + std::to_string(line));
        return static_cast<int>(line);
    }

    // Component and class names have no dots; property names and values may.
    std::string Name(bool dotted)
    {
        const std::size_t length = static_cast<std::size_t>(Byte());
        if (length == 0 || length > FBytes.size() - FPos)
            Damaged("a name of " + std::to_string(length) + " bytes");
        const std::string_view name = FBytes.substr(FPos, length);
        const auto start = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        };
        const auto part = [&](char c) { return start(c) || (c >= '0' && c <= '9'); };
        bool valid = start(name[0]);
        for (std::size_t i = 1; i < length && valid; ++i)
            valid =
                part(name[i]) || (dotted && name[i] == '.' && i + 1 < length && start(name[i + 1]));
        if (!valid)
            Damaged("a malformed name");
        FPos += length;
        return std::string(name);
    }

    TLayoutObject Object(int depth)
    {
        if (depth > kMaxLayoutDepth)
            Damaged("objects nested too deeply");
        TLayoutObject object;
        object.Name = Name(false);
        object.ClassName = Name(false);
        object.Line = Line();
        object.ClassLine = Line();
        object.EndLine = Line();
        object.Properties.resize(Count(4));  // name, line, kind, value: a byte each at least
        for (TLayoutProperty& property : object.Properties) {
            property.Name = Name(true);
            property.Line = Line();
            property.Value = Value(0);
        }
        object.Children.resize(Count(7));
        for (TLayoutObject& child : object.Children)
            child = Object(depth + 1);
        return object;
    }

    TLayoutValue Value(int depth)
    {
        if (depth > kMaxLayoutDepth)
            Damaged("values nested too deeply");
        TLayoutValue value;
        switch (Byte()) {
        case static_cast<int>(TLayoutValue::TKind::Integer): {
            const std::uint64_t zigzag = Number();
            value.Integer = static_cast<std::int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
            return value;
        }
        case static_cast<int>(TLayoutValue::TKind::String):
            value.Kind = TLayoutValue::TKind::String;
            value.Text.resize(Count(2));
            for (char16_t& unit : value.Text) {
                const int low = Byte();
                unit = static_cast<char16_t>(low | Byte() << 8);
            }
            return value;
        case static_cast<int>(TLayoutValue::TKind::Identifier):
            value.Kind = TLayoutValue::TKind::Identifier;
            value.Identifier = Name(true);
            return value;
        case static_cast<int>(TLayoutValue::TKind::Set):
            value.Kind = TLayoutValue::TKind::Set;
            value.SetItems.resize(Count(2));
            for (std::string& item : value.SetItems)
                item = Name(false);
            return value;
        case static_cast<int>(TLayoutValue::TKind::List):
            value.Kind = TLayoutValue::TKind::List;
            value.Items.resize(Count(2));
            for (TLayoutValue& item : value.Items)
                item = Value(depth + 1);
            return value;
        default: --FPos; Damaged("a value of unknown kind");
        }
    }

    std::string_view FLayoutName;
    std::string_view FBytes;
    std::size_t FPos = 0;
};

// What building looked up, kept by the one stored layout that owns it for the next form built
// from it (a class's information lives for the run): in the order the builder meets them,
// each nested object's class, and each property as found on the class it was looked up for.
struct TLayoutLookups {
    struct TPropertyLookup {
        const TClassInfo* Of = nullptr;
        const TPropertyInfo* Found = nullptr;
    };
    std::vector<const TClassInfo*> Classes;
    std::vector<TPropertyLookup> Properties;
};

// Errors raised while building carry the line; BuildLayout adds the layout's name.
struct TBuildError {
    int Line;
    std::string Message;
};

// Builds the form from the layout: creates every nested object by class name, binds it to its
// published field and writes every property, checking names as it goes.
class TBuilder {
public:
    TBuilder(TComponent& form, const TClassInfo& formClass, const TPublished& published,
             TLayoutLookups& lookups)
        : FForm(form), FFormClass(formClass), FPublished(published), FLookups(lookups)
    {
    }

    void Build(const TLayoutObject& root)
    {
        if (root.ClassName != FPublished.ClassName())
            throw TBuildError{root.ClassLine, "the layout is for " + Quote(root.ClassName) +
                                                  ", not for " + Quote(FPublished.ClassName())};
        FForm.SetName(String(root.Name.begin(), root.Name.end()));
        Contents(root, FForm, FFormClass);
        // Names are unique and every nested object is bound to a field, or building would
        // have stopped: so all fields are bound when there are as many objects as fields.
        if (FBound != FPublished.Fields().size())
            MissingField(root);
    }

private:
    void Contents(const TLayoutObject& object, TComponent& component, const TClassInfo& info)
    {
        for (const TLayoutProperty& property : object.Properties)
            Property(property, component, info, object.ClassName);
        for (const TLayoutObject& child : object.Children)
            Child(child, component);
    }

    void Child(const TLayoutObject& object, TComponent& parent)
    {
        const std::size_t index = FClassIndex++;
        if (index >= FLookups.Classes.size())
            FLookups.Classes.resize(index + 1, nullptr);
        if (FLookups.Classes[index] == nullptr)
            FLookups.Classes[index] = FindClass(object.ClassName);
        const TClassInfo* info = FLookups.Classes[index];
        if (info == nullptr || info->Create == nullptr)
            throw TBuildError{object.ClassLine, "unknown class " + Quote(object.ClassName)};
        const TFieldInfo* field = FPublished.FindField(object.Name);
        if (field == nullptr)
            throw TBuildError{object.Line, "unknown field " + Quote(object.Name) + " in " +
                                               Quote(FPublished.ClassName())};
        TComponent* child = info->Create(&FForm);  // owned by the form from here on
        child->SetName(String(object.Name.begin(), object.Name.end()));
        if (!child->SetParentComponent(&parent))
            throw TBuildError{object.Line, Quote(object.Name) + " cannot be placed on " +
                                               Quote(ToUtf8(parent.Name()))};
        if (!field->Bind(FForm, *child))
            throw TBuildError{object.Line, "the field " + Quote(object.Name) + " is a " +
                                               Quote(field->TypeName) + ", not a " +
                                               Quote(object.ClassName)};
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
        if (lookup.Of != &info)
            lookup = {&info, info.FindProperty(property.Name)};
        if (lookup.Found == nullptr)
            throw TBuildError{property.Line, "unknown property " + Quote(property.Name) + " of " +
                                                 Quote(className)};
        try {
            lookup.Found->Write(target, property.Value, {FForm, FPublished});
        } catch (const ELayoutError& e) {
            throw TBuildError{property.Line,
                              className + "." + property.Name + ": " + ToUtf8(e.Message())};
        }
    }

    [[noreturn]] void MissingField(const TLayoutObject& root) const
    {
        std::vector<const std::string*> names;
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
                throw TBuildError{root.EndLine, "the layout has no component for the field " +
                                                    Quote(field.Name) + " of " +
                                                    Quote(FPublished.ClassName())};
        throw TBuildError{root.EndLine, "the layout has fields left unbound"};
    }

    TComponent& FForm;
    const TClassInfo& FFormClass;
    const TPublished& FPublished;
    TLayoutLookups& FLookups;
    std::size_t FClassIndex = 0;
    std::size_t FPropertyIndex = 0;
    std::size_t FBound = 0;
};

void Build(const TLayoutObject& root, TComponent& form, const TClassInfo& formClass,
           const TPublished& published, std::string_view layoutName, TLayoutLookups& lookups)
{
    try {
        TBuilder(form, formClass, published, lookups).Build(root);
    } catch (const TBuildError& e) {
        ThrowLayoutError(layoutName, e.Line, e.Message);
    }
}

// A form's compiled layout as read once, with what building it looked up.
class TStoredLayout {
public:
    TStoredLayout(std::string_view layoutName, std::string_view compiled)
        : FCompiled(compiled), FRoot(ReadCompiledLayout(layoutName, compiled))
    {
    }

    bool Holds(std::string_view compiled) const { return FCompiled == compiled; }
    void Build(TComponent& form, const TClassInfo& formClass, const TPublished& published,
               std::string_view layoutName)
    {
        ui::Build(FRoot, form, formClass, published, layoutName, FLookups);
    }

private:
    std::string FCompiled;
    TLayoutObject FRoot;
    TLayoutLookups FLookups;
};

// Every stored layout read in this run, by name: every product window is built from the same
// one. A name read with other bytes is read again.
class TStoredLayouts {
public:
    std::shared_ptr<TStoredLayout> Find(std::string_view layoutName, std::string_view compiled)
    {
        auto found = FLayouts.find(layoutName);
        if (found == FLayouts.end() || !found->second->Holds(compiled))
            found = FLayouts
                        .insert_or_assign(std::string(layoutName),
                                          std::make_shared<TStoredLayout>(layoutName, compiled))
                        .first;
        return found->second;
    }

private:
    std::map<std::string, std::shared_ptr<TStoredLayout>, std::less<>> FLayouts;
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

TLayoutObject ReadCompiledLayout(std::string_view layoutName, std::string_view compiled)
{
    return TCompiledReader(layoutName, compiled).Read();
}

void BuildLayout(const TLayoutObject& root, TComponent& form, const TClassInfo& formClass,
                 const TPublished& published, std::string_view layoutName)
{
    TLayoutLookups lookups;
    Build(root, form, formClass, published, layoutName, lookups);
}

void ReadStoredLayout(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                      std::string_view layoutName, std::string_view compiled)
{
    // Held here too: a handler run while building could read other bytes under this name.
    const std::shared_ptr<TStoredLayout> layout = StoredLayouts().Find(layoutName, compiled);
    layout->Build(form, formClass, published, layoutName);
}

}  // namespace ui
