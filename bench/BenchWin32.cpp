// The Win32 side of the cycle benchmarks (bench/BenchCycles.h), ours and the reference alike.
#include <windows.h>

#include "bench/BenchCycles.h"
#include "tests/support/Win32Input.h"

namespace bench {

namespace {

// The window that takes input: this thread's shown and enabled window, the owned one (the
// product window) first. Found[0] is the owned one, found[1] any other.
BOOL CALLBACK FindWorkWindow(HWND window, LPARAM found)
{
    auto* windows = reinterpret_cast<HWND*>(found);
    if (IsWindowVisible(window) != FALSE && IsWindowEnabled(window) != FALSE)
        windows[GetWindow(window, GW_OWNER) != nullptr ? 0 : 1] = window;
    return TRUE;
}

}  // namespace

// A user's click on it, through the system's input queue, which activates the window: near
// the top of its client area, centred, where it shows nothing.
void ClickShownWindow()
{
    HWND windows[2] = {nullptr, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &FindWorkWindow, reinterpret_cast<LPARAM>(windows));
    HWND window = windows[0] != nullptr ? windows[0] : windows[1];
    if (window == nullptr)
        return;
    RECT client;
    GetClientRect(window, &client);
    testsupport::ClickAsUser(window, {client.right / 2, 4});
}

}  // namespace bench
