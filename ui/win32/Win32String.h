// The program's text as Win32 takes it: both are UTF-16, so Win32 reads and writes the
// program's strings in place, with nothing converted or copied.
#pragma once

#include <cstddef>

#include "ui/UString.h"

namespace ui::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");

inline const wchar_t* Wide(const String& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline wchar_t* Wide(String& text)
{
    return reinterpret_cast<wchar_t*>(text.data());
}

inline String FromWide(const wchar_t* text, std::size_t length)
{
    return String(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace ui::win32
