// The Win32 side of the cycle benchmarks (bench/BenchCycles.h), ours and the reference alike.
#include <windows.h>

#include "bench/BenchCycles.h"
#include "tests/support/Win32Input.h"

namespace bench {

namespace {

// The product window: this thread's shown, enabled window that has an owner.
BOOL CALLBACK FindOwned(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) != FALSE && IsWindowEnabled(window) != FALSE &&
        GetWindow(window, GW_OWNER) != nullptr) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// A user's click on it, through the system's input queue, which activates the window: near
// the top of its client area, centred, where it shows nothing.
void ClickShownWindow()
{
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindOwned, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr)
        return;
    RECT client;
    GetClientRect(window, &client);
    testsupport::ClickAsUser(window, {client.right / 2, 4});
}

}  // namespace bench
