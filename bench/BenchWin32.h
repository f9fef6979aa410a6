// What the Win32 benchmarks share, ours and the reference alike: the first-paint watch and the
// memory then for the start-up, posted actions for the cycles (bench/BenchCycles.h).
// Wall-clock only: under Wine, callgrind would count Wine more than either program.
#pragma once

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchCycles.h"
#include "tests/support/Win32Input.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// The process's memory when the main window has painted, in KiB, taken in the first-paint
// watch. The working set is what Windows reports; under Wine it is the Linux process's VmRSS,
// which counts shared file pages too. The private bytes (PagefileUsage) count the process's
// own memory only: under Wine about the size of its anonymous resident pages.
// The theme file's share is counted apart: Wine maps the theme right after the executable's
// image, and when that view happens to start on a 2 MiB boundary (1 in 32 of the places it
// can start at) the kernel reads the file's first 2 MiB as one page-cache folio and maps it
// whole at the first touch, 1.8 MiB more than elsewhere. Ours did while its image was 128 KiB
// larger; shown apart, such a coincidence cannot pass for the program's own memory.
struct TMemory {
    double WorkingSetKb = 0;
    double PeakWorkingSetKb = 0;
    double PrivateKb = 0;
    double ThemeKb = 0;
};

inline TMemory& PaintMemory()
{
    static TMemory memory;
    return memory;
}

// The resident pages of the views of the theme file (*.msstyles), in KiB.
inline double ThemeFileKb()
{
    constexpr std::size_t kPage = 4096;
    const HANDLE process = GetCurrentProcess();
    double kb = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* address = nullptr;
         VirtualQuery(address, &region, sizeof(region)) == sizeof(region);
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.Type != MEM_MAPPED || region.State != MEM_COMMIT)
            continue;
        wchar_t name[MAX_PATH];
        const DWORD length = GetMappedFileNameW(process, region.BaseAddress, name, MAX_PATH);
        const std::wstring_view suffix = L".msstyles";
        if (length < suffix.size() || _wcsicmp(name + length - suffix.size(), suffix.data()) != 0)
            continue;
        std::vector<PSAPI_WORKING_SET_EX_INFORMATION> pages(region.RegionSize / kPage);
        for (std::size_t i = 0; i < pages.size(); ++i)
            pages[i].VirtualAddress = static_cast<char*>(region.BaseAddress) + i * kPage;
        if (QueryWorkingSetEx(process, pages.data(),
                              static_cast<DWORD>(pages.size() * sizeof(pages[0]))) == FALSE)
            continue;
        for (const PSAPI_WORKING_SET_EX_INFORMATION& page : pages)
            kb += page.VirtualAttributes.Valid != 0 ? kPage / 1024 : 0;
    }
    return kb;
}

inline void TakePaintMemory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) != FALSE)
        PaintMemory() = {static_cast<double>(counters.WorkingSetSize) / 1024,
                         static_cast<double>(counters.PeakWorkingSetSize) / 1024,
                         static_cast<double>(counters.PagefileUsage) / 1024, ThemeFileKb()};
}

// Calls `reached` once, after `window` has handled its first WM_PAINT. One watch at a time.
// Classic subclassing with the watch in a static: comctl32's subclassing would look its data
// up in a window property for every message, a trip to the Wine server each, and the two
// programs' windows get different numbers of messages before they paint.
class TFirstPaintWatch {
public:
    TFirstPaintWatch(HWND window, std::function<void()> reached)
        : FWindow(window), FReached(std::move(reached))
    {
        Current() = this;
        FBase = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchProc)));
    }
    ~TFirstPaintWatch() { Remove(); }
    TFirstPaintWatch(const TFirstPaintWatch&) = delete;
    TFirstPaintWatch& operator=(const TFirstPaintWatch&) = delete;

private:
    static TFirstPaintWatch*& Current()
    {
        static TFirstPaintWatch* current = nullptr;
        return current;
    }

    void Remove()
    {
        if (FWindow != nullptr)
            SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FBase));
        FWindow = nullptr;
    }

    static LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        TFirstPaintWatch* self = Current();
        const WNDPROC base = self->FBase;
        if (message == WM_NCDESTROY)
            self->Remove();
        const LRESULT result = CallWindowProcW(base, window, message, wParam, lParam);
        if (message == WM_PAINT && self->FWindow != nullptr) {
            self->Remove();
            self->FReached();
            TakePaintMemory();
        }
        return result;
    }

    HWND FWindow;
    WNDPROC FBase = nullptr;
    std::function<void()> FReached;
};

// Start-up: the time from main's start to the first paint and the memory then, printed for
// run-wine.sh.
inline void PrintFirstPaint(Clock::time_point start, Clock::time_point painted)
{
    const std::chrono::duration<double> took = painted - start;
    const TMemory& memory = PaintMemory();
    std::printf(
        "main_to_paint_s=%.6f\nworking_set_kb=%.0f\npeak_working_set_kb=%.0f\n"
        "private_kb=%.0f\ntheme_kb=%.0f\n",
        took.count(), memory.WorkingSetKb, memory.PeakWorkingSetKb, memory.PrivateKb,
        memory.ThemeKb);
}

// The loop of a Win32 program, for the cycles, around its own `step` (one message handled):
// posts as the test driver makes them; each step posts one, so that a wait for a message ends.
inline TLoop Win32Loop(std::function<void()> step)
{
    static testsupport::TActionWindow actions(
        L"ProductDemo.Bench", [](const std::function<void()>& action) { action(); });
    return {[](std::function<void()> action) { actions.Post(std::move(action)); },
            [step = std::move(step)] {
                actions.Post([] {});
                step();
            }};
}

}  // namespace bench
