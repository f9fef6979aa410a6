// A label's size hint, measured once per caption and font. Laying out a caption to measure it
// is most of what a new label costs, and every product window measures the same caption in the
// same font again: the size is kept for the run.
#pragma once

#include <QSize>

class QLabel;

namespace ui::qt {

// label.sizeHint(), from the sizes measured before when nothing it depends on has changed.
QSize MeasuredSizeHint(const QLabel& label);

}  // namespace ui::qt
