// The Win32 reference's start-up to the main window's first paint, as bench_startup measures
// ours.
#include "bench/BenchWin32.h"
#include "bench/ReferenceWin32.h"

int main()
{
    const auto start = bench::Clock::now();
    CreateMainWindow();
    bench::Clock::time_point painted;
    bench::TFirstPaintWatch watch(gMain, [&] {
        RedrawWindow(gMain, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        painted = bench::Clock::now();
        PostQuitMessage(0);
    });
    while (Step()) {
    }
    DestroyMainWindow();
    bench::PrintFirstPaint(start, painted);
    return 0;
}
