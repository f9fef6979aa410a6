// The icon's pixels as the build embeds them (tools/iconpixels/ writes them): a header,
// then the rows of a QImage of that format, bytesPerLine apart.
#pragma once

#include <cstdint>

namespace ui::qt {

constexpr std::uint32_t kIconPixelsMagic = 0x58504450;  // "PDPX"

struct TIconPixelsHeader {
    std::uint32_t Magic;
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint32_t BytesPerLine;
    std::uint32_t Format;  // QImage::Format
};

}  // namespace ui::qt
