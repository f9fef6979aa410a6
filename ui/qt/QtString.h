// Conversions between the program's text and Qt's; both are UTF-16, so nothing is lost.
#pragma once

#include <QString>

#include "ui/UString.h"

namespace ui::qt {

inline QString ToQString(const String& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline String FromQString(const QString& text)
{
    return text.toStdU16String();
}

}  // namespace ui::qt
