// The stored layout's text, read: what the build's layout compiler and the tests use. No
// program links it; they read the compiled form (LayoutReader.h).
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
// An object's properties come before the objects nested in it.
#pragma once

#include <string_view>

#include "Layout.h"
#include "LayoutReader.h"

namespace ui {

// The layout that `text` describes. A malformed text throws ELayoutError at the first fault,
// as "layoutName:line: message"; so do a property set twice and a component name used twice.
TLayoutObject ParseLayoutText(std::string_view layoutName, std::string_view text);

// Reads `text` into `form`, as BuildLayout does with the parsed layout.
inline void ReadLayoutText(TComponent& form, const TClassInfo& formClass,
                           const TPublished& published, std::string_view layoutName,
                           std::string_view text)
{
    BuildLayout(ParseLayoutText(layoutName, text), form, formClass, published, layoutName);
}

}  // namespace ui
