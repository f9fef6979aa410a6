/*
 * Writes a layout tree as the compiled form's bytes. TWriter appends to one string as it walks the
 * tree depth first, each count going ahead of its items so that a reader knows how many follow.
 * The order of the calls in Object and Value is the format itself: a change here needs the same
 * change in the reader and in the version byte's meaning.
 */
#include "LayoutWriter.h"

#include <cstdint>

namespace ui {

namespace {

class TWriter {
public:
    explicit TWriter(std::string_view layoutName) : FLayoutName(layoutName) {}

    std::string Write(const TLayoutObject& root)
    {
        FOut.append(kCompiledLayoutMagic);
        FOut += static_cast<char>(kCompiledLayoutVersion);
        Object(root);
        // Moves the result out, so a writer serves for one layout.
        return std::move(FOut);
    }

private:
    void Object(const TLayoutObject& object)
    {
        Identifier(object.Name, object.Line);
        Identifier(object.ClassName, object.ClassLine);
        Number(static_cast<std::uint64_t>(object.Line));
        Number(static_cast<std::uint64_t>(object.ClassLine));
        Number(static_cast<std::uint64_t>(object.EndLine));
        Number(object.Properties.size());
        for (const TLayoutProperty& property : object.Properties) {
            Identifier(property.Name, property.Line);
            Number(static_cast<std::uint64_t>(property.Line));
            // Values carry no line of their own; the property's line goes down with them for error
            // messages.
            Value(property.Value, property.Line);
        }
        Number(object.Children.size());
        for (const TLayoutObject& child : object.Children)
            Object(child);
    }

    void Value(const TLayoutValue& value, int line)
    {
        // The enumerator's number is stored, so reordering TKind would change the format.
        FOut += static_cast<char>(value.Kind);
        switch (value.Kind) {
        case TLayoutValue::TKind::Integer: {
            // Zigzag: small negative numbers stay short.
            const auto bits = static_cast<std::uint64_t>(value.Integer);
            // Shifted as unsigned, where dropping the top bit is well defined: 5 is written as 10,
            // and -3 as 5.
            Number(value.Integer < 0 ? ~(bits << 1) : bits << 1);
            break;
        }
        case TLayoutValue::TKind::String:
            // Counts UTF-16 units, not bytes. The unit 30830 (0x786E) is written as 6E 78.
            Number(value.Text.size());
            for (char16_t unit : value.Text) {
                FOut += static_cast<char>(unit & 0xFF);
                FOut += static_cast<char>(unit >> 8);
            }
            break;
        case TLayoutValue::TKind::Identifier: Identifier(value.Identifier, line); break;
        case TLayoutValue::TKind::Set:
            Number(value.SetItems.size());
            for (const std::string& item : value.SetItems)
                Identifier(item, line);
            break;
        case TLayoutValue::TKind::List:
            Number(value.Items.size());
            for (const TLayoutValue& item : value.Items)
                Value(item, line);
            break;
        }
    }

    void Identifier(const std::string& name, int line)
    {
        // The length must fit in one byte, and an empty name is refused as well.
        if (name.empty() || name.size() > 255)
            ThrowLayoutError(FLayoutName, line,
                             {"a name of ", std::to_string(name.size()),
                              " characters; the compiled layout holds 1 to 255"});
        FOut += static_cast<char>(name.size());
        FOut += name;
    }

    // Seven bits a byte, lowest first, with the top bit set on all but the last: 307 becomes B3
    // 02. Zero still writes one byte.
    void Number(std::uint64_t value)
    {
        while (value >= 0x80) {
            FOut += static_cast<char>((value & 0x7F) | 0x80);
            value >>= 7;
        }
        FOut += static_cast<char>(value);
    }

    std::string_view FLayoutName;
    std::string FOut;
};

}  // namespace

std::string WriteCompiledLayout(std::string_view layoutName, const TLayoutObject& root)
{
    return TWriter(layoutName).Write(root);
}

}  // namespace ui
