// Conversions between the program's text and Win32's; both are UTF-16, so nothing is lost.
#pragma once

#include <string>

#include "ui/UString.h"

namespace ui::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");

inline std::wstring ToWide(const String& text)
{
    return std::wstring(text.begin(), text.end());
}

inline String FromWide(const wchar_t* text, std::size_t length)
{
    return String(text, text + length);
}

inline String FromWide(const std::wstring& text)
{
    return FromWide(text.data(), text.size());
}

}  // namespace ui::win32
