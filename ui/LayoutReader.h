// The stored layout: a readable text, one file per form, embedded into the program.
//
//   object FrmProduct: TFrmProduct
//     Caption = 'FrmProduct'
//     ClientWidth = 307
//     object btnDone: TButton
//       Caption = #30830#23450        // or the text itself, in UTF-8
//       OnClick = btnDoneClick
//     end
//   end
//
// Values: integers, 'quoted' strings ('' is a quote; #N is the character with code N; parts
// join with +), identifiers (True, clBtnFace, handler names), sets [fsBold] and lists ( ... ).
// Anything the reader does not know is an error naming the layout, the line and the name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Classes.h"
#include "Event.h"

namespace ui {

class TPublished;

// The form that a layout is being read into, with its published fields and handlers.
struct TLayoutTarget {
    TComponent& Form;
    const TPublished& Published;
};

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
};

// A range of integers that a property takes: Integer<0, 255>.
template <int Minimum, int Maximum>
int Integer(const TLayoutValue& value)
{
    return value.AsInteger(Minimum, Maximum);
}

namespace detail {
template <typename Member>
struct TMemberClass;
template <typename C, typename T>
struct TMemberClass<T C::*> {
    using Class = C;
};

// `Read` is a TLayoutValue accessor or a function of the value; a handler also needs the form.
template <auto Read>
decltype(auto) ReadValue(const TLayoutValue& value, const TLayoutTarget& form)
{
    if constexpr (std::is_invocable_v<decltype(Read), const TLayoutValue&, const TLayoutTarget&>)
        return std::invoke(Read, value, form);
    else
        return std::invoke(Read, value);
}
}  // namespace detail

// One stored property as one line of a class's table: the setter (or the field) that takes
// the value, and how the value is read.
//   {"Left", Property<&TControl::SetLeft, Integer<-1000, 1000>>},
//   {"OnClick", Property<&TControl::OnClick, &TLayoutValue::AsHandler>},
template <auto Member, auto Read>
void Property(TComponent& target, const TLayoutValue& value, const TLayoutTarget& form)
{
    using Class = typename detail::TMemberClass<decltype(Member)>::Class;
    auto& object = static_cast<Class&>(target);
    if constexpr (std::is_member_function_pointer_v<decltype(Member)>)
        (object.*Member)(detail::ReadValue<Read>(value, form));
    else
        object.*Member = detail::ReadValue<Read>(value, form);
}

// A property that layouts keep for their designer's sake: checked, and changing nothing.
template <auto Read>
void Ignored(TComponent& /*target*/, const TLayoutValue& value, const TLayoutTarget& form)
{
    (void)detail::ReadValue<Read>(value, form);
}

// A layout's text, lexed and parsed, ready to build forms from.
class TParsedLayout;
// Never throws for a malformed text: the error is raised when a form is built from it, in
// the same order as it would be by reading and building at once.
std::shared_ptr<const TParsedLayout> ParseLayoutText(std::string_view text);
// Builds `form` from a parsed layout, as ReadLayoutText does.
void BuildFromLayout(const TParsedLayout& layout, TComponent& form, const TClassInfo& formClass,
                     const TPublished& published, std::string_view layoutName);

// Reads `text` into `form`: checks that the root object has the published class's name,
// creates every nested object by class name with the form as owner, binds each to the
// published field of its name and writes every property. Every published field must be bound.
void ReadLayoutText(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                    std::string_view layoutName, std::string_view text);
// The same, for a form's stored layout: the text is parsed once per run and every later form
// with that layout is built from the parsed steps.
void ReadStoredLayout(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                      std::string_view layoutName, std::string_view text);

}  // namespace ui
