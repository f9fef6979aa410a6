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

// Reads a text from the page with `read(out, capacity)`, which copies at most `capacity` code
// units to `out` and returns the text's whole length. Most texts fit the first buffer; a longer
// one is read again into one of its size (nothing runs in between that could change it).
template <typename Read>
String FromWeb(Read read)
{
    String text(64, u'\0');
    const int length = read(text.data(), static_cast<int>(text.size()));
    if (length > static_cast<int>(text.size())) {
        text.assign(static_cast<std::size_t>(length), u'\0');
        read(text.data(), length);
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace ui::web
