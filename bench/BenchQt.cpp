// The Qt side of the cycle benchmarks (bench/BenchCycles.h), ours and the reference alike.
#include <QApplication>
#include <QTest>
#include <QWindow>

#include "bench/BenchCycles.h"

namespace bench {

// The click that Qt's input path gets from the mouse, near the top of the modal window (or the
// active one), centred, where it shows nothing. On X11 it is the window manager that activates
// a clicked window.
void ClickShownWindow()
{
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr)
        window = QApplication::activeWindow();
    if (window != nullptr && window->windowHandle() != nullptr)
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(window->width() / 2, 4));
}

}  // namespace bench
