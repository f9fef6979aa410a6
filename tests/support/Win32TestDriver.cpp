// The test driver on Win32: input is posted to the windows as the system posts it, so it
// passes through the program's message loop, the dialog manager and the controls' own
// handling. A window that the program has disabled takes none of it, as for a user.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestDriver.h"
#include "tests/support/Win32Input.h"
#include "ui/win32/Win32Peers.h"
#include "ui/win32/Win32String.h"

namespace testsupport {

namespace {

// The control that shows a message box's text.
constexpr int kMessageBoxText = 0xFFFF;

HWND WindowOf(const ui::TControl& control)
{
    ui::TPeer* peer = control.NativePeer();
    return peer != nullptr ? peer->Holder().Handle() : nullptr;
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

// A point of the window's client area where it shows no control and no window lies over it.
bool BareSpot(HWND window, POINT& spot)
{
    RECT client;
    GetClientRect(window, &client);
    for (int y = 4; y < client.bottom; y += 8)
        for (int x = 4; x < client.right; x += 8) {
            const POINT inside{x, y};
            if (ChildWindowFromPointEx(window, inside, CWP_SKIPINVISIBLE) != window)
                continue;
            POINT onScreen = inside;
            ClientToScreen(window, &onScreen);
            bool covered = false;
            for (HWND above = GetWindow(window, GW_HWNDPREV); above != nullptr && !covered;
                 above = GetWindow(above, GW_HWNDPREV)) {
                RECT frame;
                covered = IsWindowVisible(above) != FALSE &&
                          GetWindowRect(above, &frame) != FALSE &&
                          PtInRect(&frame, onScreen) != FALSE;
            }
            if (!covered) {
                spot = inside;
                return true;
            }
        }
    return false;
}

class Win32TestDriver : public TTestDriver {
public:
    Win32TestDriver() = default;
    ~Win32TestDriver() override
    {
        if (FOtherProgram != nullptr)
            DestroyWindow(FOtherProgram);
    }
    Win32TestDriver(const Win32TestDriver&) = delete;
    Win32TestDriver& operator=(const Win32TestDriver&) = delete;

    void Post(std::function<void()> action, int delayMs) override
    {
        FActions.Post(std::move(action), delayMs);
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
        POINT spot{};
        if (BareSpot(WindowOf(form), spot))
            ClickAsUser(WindowOf(form), spot);
        else
            ADD_FAILURE() << "the window shows no spot clear of controls and other windows";
    }

    void SwitchAway() override
    {
        if (FOtherProgram == nullptr)
            FOtherProgram =
                CreateWindowExW(0, L"Static", L"Another program", WS_OVERLAPPEDWINDOW, 0, 0, 200,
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

    TPixels Capture(ui::TForm& form) override
    {
        // What GDI has on screen of the client area, once the window has painted.
        HWND window = WindowOf(form);
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        RECT client;
        GetClientRect(window, &client);
        TPixels pixels{client.right, client.bottom, {}};
        HDC screen = GetDC(window);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = pixels.Width;
        info.bmiHeader.biHeight = -pixels.Height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, pixels.Width, pixels.Height, screen, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* row = static_cast<const std::uint32_t*>(bits);
        pixels.Rgb.assign(row, row + static_cast<std::size_t>(pixels.Width) *
                                         static_cast<std::size_t>(pixels.Height));
        for (std::uint32_t& pixel : pixels.Rgb)
            pixel &= 0xFFFFFFU;  // 32-bit DIBs hold 0x00RRGGBB
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(window, screen);
        return pixels;
    }

    std::uint32_t SystemColor(ui::TColor color) override
    {
        int index = COLOR_WINDOWTEXT;
        switch (color) {
        case ui::TColor::clBtnFace: index = COLOR_BTNFACE; break;
        case ui::TColor::clWindow: index = COLOR_WINDOW; break;
        case ui::TColor::clWindowText: index = COLOR_WINDOWTEXT; break;
        case ui::TColor::clBtnText: index = COLOR_BTNTEXT; break;
        case ui::TColor::clGrayText: index = COLOR_GRAYTEXT; break;
        case ui::TColor::clHighlight: index = COLOR_HIGHLIGHT; break;
        case ui::TColor::clHighlightText: index = COLOR_HIGHLIGHTTEXT; break;
        }
        const COLORREF value = GetSysColor(index);  // 0x00BBGGRR
        return (static_cast<std::uint32_t>(GetRValue(value)) << 16) |
               (static_cast<std::uint32_t>(GetGValue(value)) << 8) | GetBValue(value);
    }

private:
    // Runs the action itself, not through the application's dispatch: a test's failure must
    // reach the test, not an error box. An exception cannot unwind through DispatchMessage
    // (the system's own frames; under Wine the process hangs), so it fails the test here.
    static void Run(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "A posted action threw: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "A posted action threw something that is not a std::exception";
        }
    }

    HWND FOtherProgram = nullptr;
    TActionWindow FActions{L"ProductDemo.TestDriver", &Run};
};

}  // namespace

std::unique_ptr<TTestDriver> CreateTestDriver()
{
    return std::make_unique<Win32TestDriver>();
}

}  // namespace testsupport
