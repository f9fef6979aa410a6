// The program's text type and the one place where it is converted.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// Every text the program shows or passes around is UTF-16, as on the original platform.
using String = std::u16string;

// Unpaired surrogates become U+FFFD: a text that cannot be encoded is shown, never dropped.
std::string ToUtf8(std::u16string_view text);
// Malformed UTF-8 (stray bytes, overlongs, encoded surrogates) becomes U+FFFD per bad sequence.
String FromUtf8(std::string_view text);

}  // namespace ui
