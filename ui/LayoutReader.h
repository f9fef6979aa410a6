// The stored layout as the programs read it: compiled by the build from the form's text
// (LayoutText.h) into a compact form, checked as it is read, and built into forms.
//
// The compiled form, every number an unsigned LEB128 unless said otherwise:
//   layout     "PDLY", version byte (1), object
//   object     name, class name, line, class line, end line,
//              count, count x (name, line, value), count, count x object
//   value      kind byte (TLayoutValue::TKind), then
//                integer     zigzag LEB128
//                string      count of UTF-16 units, each two bytes, low byte first
//                identifier  name
//                set         count, count x name
//                list        count, count x value
//   name       length byte (1..255), that many bytes of [A-Za-z_][A-Za-z0-9_.]*
// A damaged compiled layout is refused by name, never read in part.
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
#include "Layout.h"

namespace ui {

class TPublished;

// The form that a layout is being read into, with its published fields and handlers.
struct TLayoutTarget {
    TComponent& Form;
    const TPublished& Published;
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

// The layout that a compiled form holds; a damaged one throws ELayoutError naming the layout.
TLayoutObject ReadCompiledLayout(std::string_view layoutName, std::string_view compiled);

// Builds `form` from a layout: checks that the root object has the published class's name,
// creates every nested object by class name with the form as owner, binds each to the
// published field of its name and writes every property. Every published field must be bound.
void BuildLayout(const TLayoutObject& root, TComponent& form, const TClassInfo& formClass,
                 const TPublished& published, std::string_view layoutName);
// The same, for a form's compiled layout: it is read once per run, and every later form with
// that layout is built from what was read.
void ReadStoredLayout(TComponent& form, const TClassInfo& formClass, const TPublished& published,
                      std::string_view layoutName, std::string_view compiled);

}  // namespace ui
