#include "UString.h"

namespace ui {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The encoders write into a buffer sized for the longest result and cut it to length once:
// a character at a time through the string's own appends was a call for each, and on the web
// each of those a trip out to the page's script.
char* PutUtf8(char* out, char32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

char16_t* PutUtf16(char16_t* out, char32_t c)
{
    if (c < 0x10000) {
        *out++ = static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
    return out;
}

// Cuts the buffer to the text written; a long text that took far less than its buffer gives
// the rest back, so that a string kept for long holds no more than it needs.
template <typename Text>
void Trim(Text& text, std::size_t length)
{
    text.resize(length);
    if (text.capacity() > 256 && text.capacity() > 2 * length)
        text.shrink_to_fit();
}

}  // namespace

std::string ToUtf8(std::u16string_view text)
{
    // A UTF-16 unit takes at most three bytes; a pair of them, four.
    std::string out(text.size() * 3, '\0');
    char* end = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        end = PutUtf8(end, c);
    }
    Trim(out, static_cast<std::size_t>(end - out.data()));
    return out;
}

String FromUtf8(std::string_view text)
{
    // Never more UTF-16 units than bytes: a four-byte sequence makes two.
    String out(text.size(), u'\0');
    char16_t* end = out.data();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        }
        int taken = 1;
        bool valid = length > 0;
        for (; valid && taken < length; ++taken) {
            if (i + taken >= text.size() ||
                (static_cast<unsigned char>(text[i + taken]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
        }
        if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        end = PutUtf16(end, valid ? c : kReplacement);
        i += valid ? length : taken;
    }
    Trim(out, static_cast<std::size_t>(end - out.data()));
    return out;
}

}  // namespace ui
