// The test driver on Win32: input is posted to the windows as the system posts it, so it
// passes through the program's message loop, the dialog manager and the controls' own
// handling. A window that the program has disabled takes none of it, as for a user.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "tests/support/TestDriver.h"
#include "ui/win32/Win32Peers.h"
#include "ui/win32/Win32String.h"

namespace testsupport {

namespace {

constexpr const wchar_t* kClassName = L"ProductDemo.TestDriver";
constexpr UINT kRunMessage = WM_APP + 1;
// The control that shows a message box's text.
constexpr int kMessageBoxText = 0xFFFF;

HWND WindowOf(const ui::TControl& control)
{
    auto* holder = dynamic_cast<ui::win32::Win32WindowHolder*>(control.Peer());
    return holder != nullptr ? holder->Handle() : nullptr;
}

// A click or a key reaches a window only while it and every window it sits in are shown and
// enabled; a modal display disables the others at their top-level window.
bool TakesInput(HWND window)
{
    if (window == nullptr || IsWindowVisible(window) == FALSE)
        return false;
    for (HWND w = window; w != nullptr;
         w = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(w) : nullptr)
        if (IsWindowEnabled(w) == FALSE)
            return false;
    return true;
}

ui::String WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    return ui::win32::FromWide(text.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

bool HasClass(HWND window, const wchar_t* className)
{
    wchar_t name[64];
    return GetClassNameW(window, name, 64) > 0 && lstrcmpiW(name, className) == 0;
}

void PostClick(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(window, WM_LBUTTONUP, 0, centre);
}

UINT VirtualKey(ui::TKey key)
{
    switch (key) {
    case ui::TKey::Enter: return VK_RETURN;
    case ui::TKey::Escape: return VK_ESCAPE;
    case ui::TKey::Space: return VK_SPACE;
    case ui::TKey::Tab: return VK_TAB;
    case ui::TKey::Other: break;
    }
    return 'A';
}

// Repeat count 1 and the key's scan code; a release also has the previous-state and
// transition bits set.
LPARAM KeyData(UINT virtualKey, bool release)
{
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    DWORD data = 1 | (scanCode << 16);
    if (release)
        data |= 0xC0000000;
    return static_cast<LPARAM>(data);
}

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found)
{
    if (HasClass(window, L"#32770") && IsWindowVisible(window) != FALSE) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The message box of this thread on screen, if any.
HWND MessageBoxWindow()
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindMessageBox, reinterpret_cast<LPARAM>(&box));
    return box;
}

struct TBoxControls {
    int Buttons = 0;  // the ones on screen
    bool OkButton = false;
    bool ErrorIcon = false;
};

BOOL CALLBACK CountControls(HWND child, LPARAM found)
{
    auto& controls = *reinterpret_cast<TBoxControls*>(found);
    if (IsWindowVisible(child) == FALSE)
        return TRUE;
    if (HasClass(child, L"Button")) {
        ++controls.Buttons;
        controls.OkButton = controls.OkButton || GetDlgCtrlID(child) == IDOK;
    } else if (HasClass(child, L"Static") &&
               (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        // MB_ICONERROR shows the system's shared error icon.
        auto* const icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        controls.ErrorIcon = controls.ErrorIcon || icon == LoadIconW(nullptr, IDI_ERROR);
    }
    return TRUE;
}

// A point of the window's client area, on the screen, where it shows no control and no window
// lies over it.
bool BareSpot(HWND window, POINT& spot)
{
    RECT client;
    GetClientRect(window, &client);
    for (int y = 4; y < client.bottom; y += 8)
        for (int x = 4; x < client.right; x += 8) {
            const POINT inside{x, y};
            if (ChildWindowFromPointEx(window, inside, CWP_SKIPINVISIBLE) != window)
                continue;
            spot = inside;
            ClientToScreen(window, &spot);
            bool covered = false;
            for (HWND above = GetWindow(window, GW_HWNDPREV); above != nullptr && !covered;
                 above = GetWindow(above, GW_HWNDPREV)) {
                RECT frame;
                covered = IsWindowVisible(above) != FALSE &&
                          GetWindowRect(above, &frame) != FALSE && PtInRect(&frame, spot) != FALSE;
            }
            if (!covered)
                return true;
        }
    return false;
}

class Win32TestDriver : public TTestDriver {
public:
    Win32TestDriver()
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassExW(&windowClass);
        // A message-only window: it gets timers and posted messages in whatever loop runs.
        FWindow = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    ~Win32TestDriver() override
    {
        if (FOtherProgram != nullptr)
            DestroyWindow(FOtherProgram);
        DestroyWindow(FWindow);
        UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    }

    Win32TestDriver(const Win32TestDriver&) = delete;
    Win32TestDriver& operator=(const Win32TestDriver&) = delete;

    void Post(std::function<void()> action, int delayMs) override
    {
        const UINT_PTR id = ++FLastId;
        FActions.emplace(id, std::move(action));
        if (delayMs <= 0)
            PostMessageW(FWindow, kRunMessage, id, 0);
        else
            SetTimer(FWindow, id, static_cast<UINT>(delayMs), nullptr);
    }

    void Click(ui::TControl& control) override
    {
        HWND window = WindowOf(control);
        if (TakesInput(window))
            PostClick(window);
    }

    void Key(ui::TKey key) override
    {
        // Only the key itself: the loop's TranslateMessage makes its WM_CHAR, as for a
        // keyboard, unless the core or the dialog manager takes the key first.
        HWND focus = GetFocus();
        if (!TakesInput(focus))
            return;
        const UINT virtualKey = VirtualKey(key);
        PostMessageW(focus, WM_KEYDOWN, virtualKey, KeyData(virtualKey, false));
        PostMessageW(focus, WM_KEYUP, virtualKey, KeyData(virtualKey, true));
    }

    void Type(const ui::String& text) override
    {
        // One WM_CHAR per UTF-16 unit, as an input method sends it: a character beyond the
        // BMP arrives as its two surrogates.
        HWND focus = GetFocus();
        if (!TakesInput(focus))
            return;
        for (const char16_t unit : text)
            PostMessageW(focus, WM_CHAR, unit, 1);
    }

    void CloseBox(ui::TForm& form) override
    {
        HWND window = WindowOf(form);
        if (TakesInput(window))
            PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    void ClickWindow(ui::TForm& form) override
    {
        // Real input: the system finds the window under the pointer and activates it.
        POINT spot{};
        if (!BareSpot(WindowOf(form), spot)) {
            ADD_FAILURE() << "the window shows no spot clear of controls and other windows";
            return;
        }
        INPUT clicks[3]{};
        for (INPUT& input : clicks) {
            input.type = INPUT_MOUSE;
            // Absolute positions run from 0 to 65535 across the screen.
            input.mi.dx = MulDiv(spot.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
            input.mi.dy = MulDiv(spot.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        }
        clicks[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
        clicks[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
        SendInput(3, clicks, sizeof(INPUT));
    }

    void SwitchAway() override
    {
        if (FOtherProgram == nullptr)
            FOtherProgram =
                CreateWindowExW(0, kClassName, L"Another program", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(FOtherProgram, SW_SHOW);
        // The window manager places a new window where it likes: put it back in the corner.
        SetWindowPos(FOtherProgram, nullptr, GetSystemMetrics(SM_CXSCREEN) - 200,
                     GetSystemMetrics(SM_CYSCREEN) - 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetForegroundWindow(FOtherProgram);
    }

    ui::String SelectedText(ui::TEdit& edit) override
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(WindowOf(edit), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        const ui::String text = edit.Text();
        if (start > end || end > text.size())
            return {};
        return text.substr(start, end - start);
    }

    std::optional<TErrorBox> ErrorBox() override
    {
        HWND box = MessageBoxWindow();
        if (box == nullptr)
            return std::nullopt;
        TBoxControls controls;
        EnumChildWindows(box, &CountControls, reinterpret_cast<LPARAM>(&controls));
        TErrorBox info;
        info.Title = WindowText(box);
        if (HWND text = GetDlgItem(box, kMessageBoxText))
            info.Text = WindowText(text);
        info.ErrorIcon = controls.ErrorIcon;
        info.OkButtonOnly = controls.Buttons == 1 && controls.OkButton;
        return info;
    }

    void DismissErrorBox() override
    {
        HWND box = MessageBoxWindow();
        HWND ok = box != nullptr ? GetDlgItem(box, IDOK) : nullptr;
        if (TakesInput(ok))
            PostClick(ok);
    }

    bool IsOwnedBy(ui::TForm& form, ui::TForm& owner) override
    {
        HWND window = WindowOf(form);
        HWND ownerWindow = WindowOf(owner);
        // Owned, and not asking for a taskbar button of its own.
        return window != nullptr && ownerWindow != nullptr && IsWindowVisible(window) != FALSE &&
               GetWindow(window, GW_OWNER) == ownerWindow &&
               (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW) == 0;
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* driver = reinterpret_cast<Win32TestDriver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (driver != nullptr && (message == kRunMessage || message == WM_TIMER)) {
            if (message == WM_TIMER)
                KillTimer(window, wParam);
            driver->Run(wParam);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // Runs the action itself, not through the application's dispatch: a test's failure must
    // reach the test, not an error box. An exception cannot unwind through DispatchMessage
    // (the system's own frames; under Wine the process hangs), so it fails the test here.
    void Run(UINT_PTR id)
    {
        const auto it = FActions.find(id);
        if (it == FActions.end())
            return;
        const std::function<void()> action = std::move(it->second);
        FActions.erase(it);
        try {
            action();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "A posted action threw: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "A posted action threw something that is not a std::exception";
        }
    }

    HWND FWindow = nullptr;
    HWND FOtherProgram = nullptr;
    UINT_PTR FLastId = 0;
    std::map<UINT_PTR, std::function<void()>> FActions;
};

}  // namespace

std::unique_ptr<TTestDriver> CreateTestDriver()
{
    return std::make_unique<Win32TestDriver>();
}

}  // namespace testsupport
