// The Qt reference's open-confirm cycles, as bench_cycles runs ours (bench/BenchCycles.h).
#include "bench/BenchQt.h"
#include "bench/ReferenceQt.h"
#include "tests/support/QtInput.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(reference::ApplicationIcon());
    reference::MainWindow window;
    reference::Show(window);
    const bench::TLoop loop = bench::QtLoop();
    while (!(window.isActiveWindow() && window.memo->hasFocus()))
        loop.Step();
    const bench::TCycle cycle{
        [&] { testsupport::ClickWidget(window.button); },
        [&] {
            return window.product && window.product->isActiveWindow() &&
                   window.product->edit->hasFocus();
        },
        [&] { testsupport::ClickWidget(window.product->button); },
        [&] { return !window.product; },
        [&] { return window.product && window.product->isVisible(); },
    };
    const int result = bench::RunCycles(argc, argv, loop, cycle);
    return window.edit->text() == QStringLiteral("数控车床001") ? result : 1;
}
