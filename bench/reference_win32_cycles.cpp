// The Win32 reference's open-confirm cycles, as bench_cycles runs ours (bench/BenchCycles.h),
// with clicks posted as the mouse's.
#include <cwchar>

#include "bench/BenchWin32.h"
#include "bench/ReferenceWin32.h"

int main(int argc, char** argv)
{
    CreateMainWindow();
    const bench::TLoop loop = bench::Win32Loop([] { Step(); });
    while (!(GetActiveWindow() == gMain && GetFocus() == gMemo))
        loop.Step();
    const bench::TCycle cycle{
        [] { testsupport::PostClick(gMainButton); },
        [] {
            return gProduct.Window != nullptr && GetActiveWindow() == gProduct.Window &&
                   GetFocus() == gProduct.Edit;
        },
        [] { testsupport::PostClick(gProduct.Button); },
        [] { return gProduct.Window == nullptr; },
        [] { return gProduct.Window != nullptr && IsWindowVisible(gProduct.Window) != FALSE; },
    };
    const int result = bench::RunCycles(argc, argv, loop, cycle);
    wchar_t text[64];
    GetWindowTextW(gMainEdit, text, 64);
    return std::wcscmp(text, L"数控车床001") == 0 ? result : 1;
}
