// Start-up to the main window's first paint on Win32: the program's own four entry steps,
// then an end as soon as the main form and its controls have painted once. The form's window
// is watched from outside through its handle; the product has no hook for this.
#include "bench/BenchWin32.h"
#include "tests/support/ProgramStart.h"
#include "ui/win32/Win32Peers.h"

int main()
{
    const auto start = bench::Clock::now();
    testsupport::CreateMainForm();

    HWND window = FrmMain->FormPeer()->Holder().Handle();
    bench::Clock::time_point painted;
    bench::TFirstPaintWatch watch(window, [&] {
        // The controls paint after their form; they are part of the first paint too.
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        painted = bench::Clock::now();
        ui::Application->Terminate();
    });
    ui::Application->Run();
    bench::PrintFirstPaint(start, painted);
    return 0;
}
