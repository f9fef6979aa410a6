/* The yardstick on Windows: the same two windows written straight on the Win32 API, as a Win32
   programmer would, with the same controls, texts, geometry and font, and no layer. Plain C,
   which is C++ as well: reference_win32.c is the program as it would ship, built once as C and
   once as C++; reference_win32_startup.cpp and reference_win32_cycles.cpp measure it as
   bench_startup and bench_cycles measure ours. */
#pragma once

#include <windows.h>

#include <commctrl.h>

static HINSTANCE gModule;
static HFONT gFont;
static HWND gMain, gMainEdit, gMainButton, gMemo;

/* The product window while it is open. */
static struct {
    HWND Window;
    HWND Edit;
    HWND Button;
    BOOL Done;
} gProduct;

static inline HWND Child(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                         DWORD exStyle, int left, int top, int width, int height)
{
    HWND child = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, left, top,
                                 width, height, parent, NULL, gModule, NULL);
    SendMessageW(child, WM_SETFONT, (WPARAM)gFont, FALSE);
    return child;
}

/* A label as wide and high as its caption. */
static inline void Label(HWND parent, const wchar_t* text, int left, int top)
{
    HWND label = Child(parent, L"STATIC", text, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, left, top, 0, 0);
    HDC dc = GetDC(label);
    HGDIOBJ previous = SelectObject(dc, gFont);
    RECT bounds = {0, 0, 0, 0};
    DrawTextW(dc, text, -1, &bounds, DT_CALCRECT | DT_LEFT | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    SetWindowPos(label, NULL, 0, 0, bounds.right, bounds.bottom, SWP_NOMOVE | SWP_NOZORDER);
}

static inline HWND Window(const wchar_t* title, int clientWidth, int clientHeight, HWND owner)
{
    const DWORD exStyle = WS_EX_CONTROLPARENT | (owner == NULL ? WS_EX_APPWINDOW : 0);
    RECT frame = {0, 0, clientWidth, clientHeight};
    HWND window;
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, exStyle);
    window = CreateWindowExW(exStyle, L"Reference.Window", title,
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                             frame.right - frame.left, frame.bottom - frame.top, owner, NULL,
                             gModule, NULL);
    /* An owned window is a pop-up too, as dialog boxes are: Wine then gives it the X window
       type of a dialog, which window managers activate when it appears. After the creation,
       as CW_USEDEFAULT places overlapped windows only; the frame is the same. */
    if (owner != NULL)
        SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_POPUP);
    return window;
}

static inline BOOL DialogMessage(MSG* message)
{
    HWND window = gProduct.Window != NULL ? gProduct.Window : gMain;
    return IsDialogMessageW(window, message);
}

/* Handles one message; FALSE once the program is to end. */
static inline BOOL Step(void)
{
    MSG message;
    if (GetMessageW(&message, NULL, 0, 0) <= 0)
        return FALSE;
    if (!DialogMessage(&message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return TRUE;
}

static inline void OpenProduct(void)
{
    ZeroMemory(&gProduct, sizeof(gProduct));
    gProduct.Window = Window(L"FrmProduct", 307, 264, gMain);
    Label(gProduct.Window, L"请输入产品名称：", 56, 56);
    gProduct.Edit = Child(gProduct.Window, L"EDIT", L"数控车床001",
                          WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 56, 75, 121, 21);
    gProduct.Button =
        Child(gProduct.Window, L"BUTTON", L"确定", WS_TABSTOP | BS_PUSHBUTTON, 0, 77, 131, 75, 25);
    /* Modal: the main window takes no input until the product window is done. */
    EnableWindow(gMain, FALSE);
    ShowWindow(gProduct.Window, SW_SHOWNORMAL);
    SetForegroundWindow(gProduct.Window);
    SetFocus(gProduct.Edit);
    SendMessageW(gProduct.Edit, EM_SETSEL, 0, -1);
    while (!gProduct.Done && Step()) {
    }
    EnableWindow(gMain, TRUE); /* before the hide, so the activation goes back to the owner */
    ShowWindow(gProduct.Window, SW_HIDE);
    DestroyWindow(gProduct.Window);
    ZeroMemory(&gProduct, sizeof(gProduct));
    SetForegroundWindow(gMain);
}

static inline LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            const HWND control = (HWND)lParam;
            if (control == gMainButton) {
                OpenProduct();
            } else if (control == gProduct.Button) {
                wchar_t text[256];
                GetWindowTextW(gProduct.Edit, text, 256);
                SetWindowTextW(gMainEdit, text);
                gProduct.Done = TRUE;
            }
        }
        return 0;
    case WM_CLOSE:
        if (window == gProduct.Window)
            gProduct.Done = TRUE;
        else
            PostQuitMessage(0);
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

static inline void CreateMainWindow(void)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    WNDCLASSEXW windowClass;
    InitCommonControlsEx(&controls);
    gModule = GetModuleHandleW(NULL);
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = gModule;
    windowClass.hIcon = LoadIconW(gModule, L"MAINICON");
    windowClass.hIconSm =
        (HICON)LoadImageW(gModule, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                          GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    windowClass.hCursor = LoadCursorW(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"Reference.Window";
    RegisterClassExW(&windowClass);
    gFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");

    gMain = Window(L"FrmMain", 278, 390, NULL);
    Label(gMain, L"产品名称：", 32, 56);
    /* Created in tab order: the memo first, so it has the focus. */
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

/* The end of the program: its windows destroyed, as ours frees its forms at the end of Run. */
static inline void DestroyMainWindow(void)
{
    DestroyWindow(gMain);
    DeleteObject(gFont);
}
