// The Qt reference's start-up to the main window's first paint, as bench_startup measures ours.
#include "bench/BenchQt.h"
#include "bench/ReferenceQt.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(reference::ApplicationIcon());
    reference::MainWindow window;
    bench::TFirstPaint firstPaint;
    new bench::TFirstPaintWatch(&window, [&] {
        firstPaint.Reached();
        QApplication::quit();
    });
    reference::Show(window);
    QApplication::exec();
    firstPaint.Print();
    return 0;
}
