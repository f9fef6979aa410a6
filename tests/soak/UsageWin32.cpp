// Usage on Windows: the working set, the windows of this thread with their children, and the
// USER and GDI handles that the system counts for the process.
#include <windows.h>

#include <psapi.h>  // after windows.h, which it needs

#include "tests/soak/Usage.h"

namespace soak {

namespace {

BOOL CALLBACK CountChild(HWND /*window*/, LPARAM count)
{
    ++*reinterpret_cast<long*>(count);
    return TRUE;
}

BOOL CALLBACK CountWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<long*>(count);
    EnumChildWindows(window, &CountChild, count);
    return TRUE;
}

// Wine (8) answers 0 with ERROR_CALL_NOT_IMPLEMENTED: unknown there, not none.
long GuiResources(DWORD kind)
{
    SetLastError(ERROR_SUCCESS);
    const DWORD count = GetGuiResources(GetCurrentProcess(), kind);
    return count == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED ? -1
                                                                      : static_cast<long>(count);
}

}  // namespace

TUsage Usage()
{
    TUsage usage;
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory)) != FALSE)
        usage.ResidentKb = static_cast<long>(memory.WorkingSetSize / 1024);
    long windows = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&windows));
    usage.NativeWindows = windows;
    usage.UserObjects = GuiResources(GR_USEROBJECTS);
    usage.GdiObjects = GuiResources(GR_GDIOBJECTS);
    return usage;
}

}  // namespace soak
