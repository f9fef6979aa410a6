// Writes a layout in the compiled form that the programs read (LayoutReader.h describes it).
// Used by the build's layout compiler and by the tests; no program links it.
#pragma once

#include <string>

#include "Layout.h"

namespace ui {

// Throws ELayoutError, naming the layout and the line, for what the form cannot hold: a name
// longer than 255 bytes.
std::string WriteCompiledLayout(std::string_view layoutName, const TLayoutObject& root);

}  // namespace ui
