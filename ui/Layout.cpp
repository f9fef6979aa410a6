/*
 * Refuses duplicate names in a layout once it has been read, and gives layout errors their common
 * text. CheckLayoutNames walks the object tree depth first with one list of component names for
 * the whole layout, while property names are compared within one object only. The first duplicate
 * met ends the walk with ELayoutError.
 */
#include "Layout.h"

#include <algorithm>

#include "Exceptions.h"

namespace ui {

namespace {

void CheckObject(std::string_view layoutName, const TLayoutObject& object,
                 std::vector<std::string_view>& componentNames)
{
    // A handful of properties each: a scan of those before is cheaper than a set.
    const auto& properties = object.Properties;
    for (auto p = properties.begin(); p != properties.end(); ++p)
        if (std::any_of(properties.begin(), p,
                        [&](const TLayoutProperty& before) { return before.Name == p->Name; }))
            ThrowLayoutError(layoutName, p->Line, {"property '", p->Name, "' is set twice"});
    for (const TLayoutObject& child : object.Children) {
        if (std::find(componentNames.begin(), componentNames.end(), child.Name) !=
            componentNames.end())
            ThrowLayoutError(layoutName, child.Line,
                             {"a component named '", child.Name, "' already exists"});
        // Added before the descent, so a nested object cannot reuse the name of a child that
        // encloses it. The root's own name is not put in the list.
        componentNames.push_back(child.Name);
        CheckObject(layoutName, child, componentNames);
    }
}

}  // namespace

void ThrowLayoutError(std::string_view layoutName, int line,
                      std::initializer_list<std::string_view> message)
{
    std::string text = std::string(layoutName) + ":" + std::to_string(line) + ": ";
    for (std::string_view part : message)
        text += part;
    throw ELayoutError(FromUtf8(text));
}

void CheckLayoutNames(std::string_view layoutName, const TLayoutObject& root)
{
    std::vector<std::string_view> componentNames;
    CheckObject(layoutName, root, componentNames);
}

}  // namespace ui
