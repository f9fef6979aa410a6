// Input as the window system delivers it on Qt, for the test driver and the benchmarks (ours
// and the plain Qt reference alike): through QWindowSystemInterface (QTest's window overloads),
// so that Qt's modality rules apply.
#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

// A left click in the middle of `widget`, delivered through its window; returns after the
// click has been handled (a modal display that it opens has ended by then).
inline void ClickWidget(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre);
}

}  // namespace testsupport
