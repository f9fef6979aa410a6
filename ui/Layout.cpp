#include "Layout.h"

#include <algorithm>

#include "Exceptions.h"

namespace ui {

namespace {

std::string Quote(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

void CheckObject(std::string_view layoutName, const TLayoutObject& object,
                 std::vector<std::string_view>& componentNames)
{
    // A handful of properties each: a scan of those before is cheaper than a set.
    const auto& properties = object.Properties;
    for (auto p = properties.begin(); p != properties.end(); ++p)
        if (std::any_of(properties.begin(), p,
                        [&](const TLayoutProperty& before) { return before.Name == p->Name; }))
            ThrowLayoutError(layoutName, p->Line, "property " + Quote(p->Name) + " is set twice");
    for (const TLayoutObject& child : object.Children) {
        if (std::find(componentNames.begin(), componentNames.end(), child.Name) !=
            componentNames.end())
            ThrowLayoutError(layoutName, child.Line,
                             "a component named " + Quote(child.Name) + " already exists");
        componentNames.push_back(child.Name);
        CheckObject(layoutName, child, componentNames);
    }
}

}  // namespace

void ThrowLayoutError(std::string_view layoutName, int line, const std::string& message)
{
    throw ELayoutError(
        FromUtf8(std::string(layoutName) + ":" + std::to_string(line) + ": " + message));
}

void CheckLayoutNames(std::string_view layoutName, const TLayoutObject& root)
{
    std::vector<std::string_view> componentNames;
    CheckObject(layoutName, root, componentNames);
}

}  // namespace ui
