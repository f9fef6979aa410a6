// The yardstick on Windows: the same two windows written straight on the Win32 API, as a
// Win32 programmer would, with the same controls, texts, geometry and font, and no layer.
//   reference_win32 startup            ends right after the main window's first paint
//   reference_win32 cycles [options]   open-confirm cycles, as bench_cycles runs them
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <string>

#include "bench/BenchWin32.h"

namespace {

HINSTANCE gModule;
HFONT gFont;
HWND gMain, gMainEdit, gMainButton, gMemo;

// The product window while it is open.
struct TProduct {
    HWND Window = nullptr;
    HWND Edit = nullptr;
    HWND Button = nullptr;
    bool Done = false;
} gProduct;

HWND Child(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
           int left, int top, int width, int height)
{
    HWND child = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, left, top,
                                 width, height, parent, nullptr, gModule, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(gFont), FALSE);
    return child;
}

// A label as wide and high as its caption.
void Label(HWND parent, const wchar_t* text, int left, int top)
{
    HWND label =
        Child(parent, L"STATIC", text, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, left, top, 0, 0);
    HDC dc = GetDC(label);
    HGDIOBJ previous = SelectObject(dc, gFont);
    RECT bounds{0, 0, 0, 0};
    DrawTextW(dc, text, -1, &bounds, DT_CALCRECT | DT_LEFT | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, bounds.right, bounds.bottom, SWP_NOMOVE | SWP_NOZORDER);
}

HWND Window(const wchar_t* title, int clientWidth, int clientHeight, HWND owner)
{
    const DWORD exStyle = WS_EX_CONTROLPARENT | (owner == nullptr ? WS_EX_APPWINDOW : 0);
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, exStyle);
    HWND window =
        CreateWindowExW(exStyle, L"Reference.Window", title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                        frame.bottom - frame.top, owner, nullptr, gModule, nullptr);
    // An owned window is a pop-up too, as dialog boxes are: Wine then gives it the X window
    // type of a dialog, which window managers activate when it appears. After the creation,
    // as CW_USEDEFAULT places overlapped windows only; the frame is the same.
    if (owner != nullptr)
        SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_POPUP);
    return window;
}

bool DialogMessage(MSG& message)
{
    HWND window = gProduct.Window != nullptr ? gProduct.Window : gMain;
    return IsDialogMessageW(window, &message) != FALSE;
}

void OpenProduct()
{
    gProduct = TProduct{};
    gProduct.Window = Window(L"FrmProduct", 307, 264, gMain);
    Label(gProduct.Window, L"请输入产品名称：", 56, 56);
    gProduct.Edit = Child(gProduct.Window, L"EDIT", L"数控车床001",
                          WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 56, 75, 121, 21);
    gProduct.Button =
        Child(gProduct.Window, L"BUTTON", L"确定", WS_TABSTOP | BS_PUSHBUTTON, 0, 77, 131, 75, 25);
    // Modal: the main window takes no input until the product window is done.
    EnableWindow(gMain, FALSE);
    ShowWindow(gProduct.Window, SW_SHOWNORMAL);
    SetForegroundWindow(gProduct.Window);
    SetFocus(gProduct.Edit);
    SendMessageW(gProduct.Edit, EM_SETSEL, 0, -1);
    MSG message;
    while (!gProduct.Done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!DialogMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    EnableWindow(gMain, TRUE);  // before the hide, so the activation goes back to the owner
    ShowWindow(gProduct.Window, SW_HIDE);
    DestroyWindow(gProduct.Window);
    gProduct = TProduct{};
    SetForegroundWindow(gMain);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            const auto control = reinterpret_cast<HWND>(lParam);
            if (control == gMainButton) {
                OpenProduct();
            } else if (control == gProduct.Button) {
                wchar_t text[256];
                GetWindowTextW(gProduct.Edit, text, 256);
                SetWindowTextW(gMainEdit, text);
                gProduct.Done = true;
            }
        }
        return 0;
    case WM_CLOSE:
        if (window == gProduct.Window)
            gProduct.Done = true;
        else
            PostQuitMessage(0);
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void CreateMainWindow()
{
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    gModule = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = gModule;
    windowClass.hIcon = LoadIconW(gModule, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(gModule, L"MAINICON", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"Reference.Window";
    RegisterClassExW(&windowClass);
    gFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");

    gMain = Window(L"FrmMain", 278, 390, nullptr);
    Label(gMain, L"产品名称：", 32, 56);
    // Created in tab order: the memo first, so it has the focus.
    gMemo = Child(
        gMain, L"EDIT",
        L"Zephrel入门004  by Morvane\r\n\r\n1.FrmMain 单向引用 FrmProduct\r\n\r\n"
        L"2.FrmProduct 不准引用 FrmMain\r\n\r\n3.用事件把\u201C结果\u201D传到 FrmMain 来\r\n\r\n"
        L"4.此为面向对象之基础\r\n\r\n5.需要请私M",
        WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE, 32,
        160, 201, 201);
    gMainButton =
        Child(gMain, L"BUTTON", L"获取产品名称", WS_TABSTOP | BS_PUSHBUTTON, 0, 64, 94, 121, 35);
    gMainEdit = Child(gMain, L"EDIT", L"edtProduct", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL,
                      WS_EX_CLIENTEDGE, 98, 53, 121, 21);
    ShowWindow(gMain, SW_SHOWNORMAL);
    SetForegroundWindow(gMain);
    SetFocus(gMemo);
}

void Step()
{
    bench::Poster().Post([] {});
    MSG message;
    if (GetMessageW(&message, nullptr, 0, 0) > 0 && !DialogMessage(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const auto start = bench::Clock::now();
    const bool startup = argc > 1 && std::strcmp(argv[1], "startup") == 0;
    CreateMainWindow();

    if (startup) {
        bench::Clock::time_point painted;
        bench::TFirstPaintWatch watch(gMain, [&] {
            RedrawWindow(gMain, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            painted = bench::Clock::now();
            PostQuitMessage(0);
        });
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!DialogMessage(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // A program that ends destroys its windows, as ours frees its forms at the end of Run.
        DestroyWindow(gMain);
        DeleteObject(gFont);
        bench::PrintFirstPaint(start, painted);
        return 0;
    }

    while (!(GetActiveWindow() == gMain && GetFocus() == gMemo))
        Step();
    const bench::TCycle cycle{
        [] { bench::PostClick(gMainButton); },
        [] {
            return gProduct.Window != nullptr && GetActiveWindow() == gProduct.Window &&
                   GetFocus() == gProduct.Edit;
        },
        [] { bench::PostClick(gProduct.Button); },
        [] { return gProduct.Window == nullptr; },
        &Step,
    };
    const int result = bench::RunCycles(argc - 1, argv + 1, cycle);
    wchar_t text[64];
    GetWindowTextW(gMainEdit, text, 64);
    return std::wstring(text) == L"数控车床001" ? result : 1;
}
