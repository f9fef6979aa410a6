// The program's text as the page's script takes it: UTF-16 code units, as JavaScript strings
// are, so nothing is lost either way (unpaired surrogates included).
#pragma once

#include "ui/UString.h"

namespace ui::web {

// A text handed to the page: its code units and their count.
struct TWebText {
    const char16_t* Units;
    int Length;
};

inline TWebText ToWeb(const String& text)
{
    return {text.data(), static_cast<int>(text.size())};
}

// Reads a text that the page measured with `length` and copies with `copy`.
template <typename Length, typename Copy>
String FromWeb(Length length, Copy copy)
{
    String text(static_cast<std::size_t>(length()), u'\0');
    if (!text.empty())
        copy(text.data());
    return text;
}

}  // namespace ui::web
