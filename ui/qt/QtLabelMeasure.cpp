#include "ui/qt/QtLabelMeasure.h"

#include <QHash>
#include <QLabel>
#include <QStyle>

namespace ui::qt {

namespace {

// Everything that QLabel's size hint depends on (the installed fonts aside).
struct TLabelMeasure {
    QString Text;
    QFont Font;
    int Dpi;
    qreal PixelRatio;
    const QStyle* Style;
    QMargins Margins;
    int Margin;
    int Indent;
    int Frame;
    int Alignment;
    int Format;
    bool WordWrap;
    bool Buddy;

    explicit TLabelMeasure(const QLabel& label)
        : Text(label.text()),
          Font(label.font()),
          Dpi(label.logicalDpiY()),
          PixelRatio(label.devicePixelRatioF()),
          Style(label.style()),
          Margins(label.contentsMargins()),
          Margin(label.margin()),
          Indent(label.indent()),
          Frame(label.frameWidth()),
          Alignment(static_cast<int>(label.alignment())),
          Format(static_cast<int>(label.textFormat())),
          WordWrap(label.wordWrap()),
          Buddy(label.buddy() != nullptr)
    {
    }

    bool operator==(const TLabelMeasure& other) const
    {
        return Text == other.Text && Font == other.Font && Dpi == other.Dpi &&
               PixelRatio == other.PixelRatio && Style == other.Style && Margins == other.Margins &&
               Margin == other.Margin && Indent == other.Indent && Frame == other.Frame &&
               Alignment == other.Alignment && Format == other.Format &&
               WordWrap == other.WordWrap && Buddy == other.Buddy;
    }
};

size_t qHash(const TLabelMeasure& key, size_t seed = 0)
{
    return qHashMulti(seed, key.Text, key.Font, key.Dpi, key.Alignment, key.Format);
}
}  // namespace

QSize MeasuredSizeHint(const QLabel& label)
{
    static QHash<TLabelMeasure, QSize> measured;
    const TLabelMeasure key(label);
    auto found = measured.constFind(key);
    if (found == measured.constEnd())
        found = measured.insert(key, label.sizeHint());
    return *found;
}

}  // namespace ui::qt
