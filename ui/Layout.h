// A stored layout as a plain value: the objects it describes, each with its class, its
// properties and the objects nested in it, and the lines they came from for the errors.
// The text reader (LayoutText) and the compiled form's reader (LayoutReader) both give it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Event.h"
#include "UString.h"

namespace ui {

struct TLayoutTarget;

class TLayoutValue {
public:
    enum class TKind { Integer, String, Identifier, Set, List };

    TKind Kind = TKind::Integer;
    std::int64_t Integer = 0;
    String Text;
    std::string Identifier;
    std::vector<std::string> SetItems;
    std::vector<TLayoutValue> Items;

    // Accessors for property writers; each throws ELayoutError with what was expected.
    int AsInteger(int minimum, int maximum) const;
    const String& AsString() const;
    const std::string& AsIdentifier() const;
    bool AsBoolean() const;
    std::vector<String> AsStrings() const;
    // The handler of this name on the form being read.
    TNotifyEvent AsHandler(const TLayoutTarget& form) const;

    // Only the field that the kind uses counts.
    friend bool operator==(const TLayoutValue& a, const TLayoutValue& b)
    {
        if (a.Kind != b.Kind)
            return false;
        switch (a.Kind) {
        case TKind::Integer: return a.Integer == b.Integer;
        case TKind::String: return a.Text == b.Text;
        case TKind::Identifier: return a.Identifier == b.Identifier;
        case TKind::Set: return a.SetItems == b.SetItems;
        case TKind::List: return a.Items == b.Items;
        }
        return false;
    }
    friend bool operator!=(const TLayoutValue& a, const TLayoutValue& b) { return !(a == b); }
};

struct TLayoutProperty {
    std::string Name;  // dotted for a part of a property: Font.Height
    int Line = 0;
    TLayoutValue Value;

    friend bool operator==(const TLayoutProperty& a, const TLayoutProperty& b)
    {
        return a.Name == b.Name && a.Line == b.Line && a.Value == b.Value;
    }
};

struct TLayoutObject {
    std::string Name;
    std::string ClassName;
    int Line = 0;       // the name's
    int ClassLine = 0;  // the class name's
    int EndLine = 0;    // its `end`'s
    std::vector<TLayoutProperty> Properties;
    std::vector<TLayoutObject> Children;

    friend bool operator==(const TLayoutObject& a, const TLayoutObject& b)
    {
        return a.Name == b.Name && a.ClassName == b.ClassName && a.Line == b.Line &&
               a.ClassLine == b.ClassLine && a.EndLine == b.EndLine &&
               a.Properties == b.Properties && a.Children == b.Children;
    }
    friend bool operator!=(const TLayoutObject& a, const TLayoutObject& b) { return !(a == b); }
};

// The compiled form's first bytes; LayoutReader.h describes the rest.
constexpr std::string_view kCompiledLayoutMagic = "PDLY";
constexpr std::uint8_t kCompiledLayoutVersion = 1;

// How deeply objects, and values in lists, may nest.
constexpr int kMaxLayoutDepth = 32;

// "layout:line: message", as every layout error reads.
[[noreturn]] void ThrowLayoutError(std::string_view layoutName, int line,
                                   std::initializer_list<std::string_view> message);
// What both readers refuse once the layout has been read: a property set twice on one object,
// a component name used twice.
void CheckLayoutNames(std::string_view layoutName, const TLayoutObject& root);

}  // namespace ui
