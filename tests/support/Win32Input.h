// Input and posted actions on Win32, for the test driver and the benchmarks (ours and the plain
// Win32 reference alike). Nothing of the program's layer in here.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <utility>

namespace testsupport {

// A left click in the middle of `window`, posted as the system posts the mouse's: it passes
// through the message loop and the dialog manager, but activates nothing.
inline void PostClick(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(window, WM_LBUTTONUP, 0, centre);
}

// A left click at `point` of `window`'s client area through the system's input queue, as a
// mouse makes it: the pointer moves there, and an inactive window is activated by it as by a
// user's click.
inline void ClickAsUser(HWND window, POINT point)
{
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// A message-only window that runs the actions posted to it from whatever message loop runs
// then (a modal display's, a message box's), at once or after a delay; `run` runs each.
class TActionWindow {
public:
    using TRun = void (*)(const std::function<void()>& action);

    TActionWindow(const wchar_t* className, TRun run) : FClassName(className), FRun(run)
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        RegisterClassExW(&windowClass);
        FWindow = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TActionWindow()
    {
        DestroyWindow(FWindow);
        UnregisterClassW(FClassName, GetModuleHandleW(nullptr));
    }
    TActionWindow(const TActionWindow&) = delete;
    TActionWindow& operator=(const TActionWindow&) = delete;

    void Post(std::function<void()> action, int delayMs = 0)
    {
        const UINT_PTR id = ++FLastId;
        FActions.emplace(id, std::move(action));
        if (delayMs <= 0)
            PostMessageW(FWindow, kRunMessage, id, 0);
        else
            SetTimer(FWindow, id, static_cast<UINT>(delayMs), nullptr);
    }

private:
    static constexpr UINT kRunMessage = WM_APP + 1;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<TActionWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr || (message != kRunMessage && message != WM_TIMER))
            return DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_TIMER)
            KillTimer(window, wParam);
        const auto it = self->FActions.find(wParam);
        if (it != self->FActions.end()) {
            const std::function<void()> action = std::move(it->second);
            self->FActions.erase(it);
            self->FRun(action);  // may run a modal loop, inside which the next posts run
        }
        return 0;
    }

    const wchar_t* FClassName;
    TRun FRun;
    HWND FWindow = nullptr;
    UINT_PTR FLastId = 0;
    std::map<UINT_PTR, std::function<void()>> FActions;
};

}  // namespace testsupport
