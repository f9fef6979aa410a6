// Colours and fonts as the layouts store them and the backends draw them.
#pragma once

#include "UString.h"

namespace ui {

// Named system colours, as layouts store them; each backend draws them in its system's own.
enum class TColor {
    clBtnFace,
    clWindow,
    clWindowText,
    clBtnText,
    clGrayText,
    clHighlight,
    clHighlightText
};

enum class TFontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// What a peer needs to pick a font. Height < 0: character height in pixels, without the
// internal leading; > 0: cell height; already scaled to the backend's pixels.
struct TFontSpec {
    String Name = u"Tahoma";
    int Height = -11;
    TColor Color = TColor::clWindowText;
    int Styles = 0;  // TFontStyle bits
    // DEFAULT_CHARSET. GDI picks a face that covers the character set; Qt and the browser
    // pick one for each character's script, which is what the character set asks for there.
    int Charset = 1;
};

}  // namespace ui
