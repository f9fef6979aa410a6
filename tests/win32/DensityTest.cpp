// ProductDemo.exe on a dense screen, measured from outside: it is DPI-aware, so the system
// does not stretch its windows, and every window and control has its stored size scaled by
// the screen's density over 96, rounded as MulDiv rounds.
//
//   density_tests PROGRAM.exe DPI     (DPI: what the screen was set to, WINE_RUN_DPI)
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/MemoLines.h"
#include "tests/win32/Program.h"

namespace {

using testwin32::ClickAt;
using testwin32::Narrow;
using testwin32::TProgram;

int gDpi = 96;

int Scaled(int stored)
{
    return MulDiv(stored, gDpi, 96);
}

// A control's rectangle in its window's client area, found by its text.
struct TStored {
    const wchar_t* Class;
    const wchar_t* Text;
    int Left, Top, Width, Height;
};

struct TChildSearch {
    const TStored& Stored;
    HWND Found;
};

// Another process's control answers GetWindowText with the text it was made with, not the
// one it shows: ask the control itself.
std::wstring ControlText(HWND control)
{
    const auto length = static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

// The control of that class whose text starts with the stored one (the memo by its first line).
BOOL CALLBACK MatchChild(HWND child, LPARAM data)
{
    auto* search = reinterpret_cast<TChildSearch*>(data);
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (lstrcmpiW(className, search->Stored.Class) == 0 &&
        ControlText(child).rfind(search->Stored.Text, 0) == 0) {
        search->Found = child;
        return FALSE;
    }
    return TRUE;
}

void ExpectLayout(HWND window, int clientWidth, int clientHeight,
                  const std::vector<TStored>& controls)
{
    RECT client;
    ASSERT_NE(GetClientRect(window, &client), FALSE);
    EXPECT_EQ(client.right, Scaled(clientWidth));
    EXPECT_EQ(client.bottom, Scaled(clientHeight));
    for (const TStored& stored : controls) {
        SCOPED_TRACE(Narrow(stored.Text));
        TChildSearch search{stored, nullptr};
        EnumChildWindows(window, &MatchChild, reinterpret_cast<LPARAM>(&search));
        ASSERT_NE(search.Found, nullptr) << "no such control";
        RECT bounds;
        GetWindowRect(search.Found, &bounds);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bounds), 2);
        EXPECT_EQ(bounds.left, Scaled(stored.Left));
        EXPECT_EQ(bounds.top, Scaled(stored.Top));
        // A label sizes itself to its caption: only where it stands is stored.
        if (stored.Width > 0) {
            EXPECT_EQ(bounds.right - bounds.left, Scaled(stored.Width));
            EXPECT_EQ(bounds.bottom - bounds.top, Scaled(stored.Height));
        }
    }
}

// The memo's first line, from the fixture that every language's tests read.
const wchar_t* MemoFirstLine()
{
    static const std::wstring line = testwin32::Widen(testsupport::MemoLines().front());
    return line.c_str();
}

// Asked through its window, as another process can ask on Windows 10 (shcore's
// GetProcessDpiAwareness answers for other processes there, but not under Wine). Wine 8 makes
// every process per-monitor aware from its start and refuses any other declaration, so there
// this holds with or without ours; on Windows the window would be unaware without it.
TEST(Density, TheProgramIsDpiAware)
{
    TProgram program;
    HWND main = program.WaitForWindow(L"FrmMain");
    ASSERT_NE(main, nullptr) << "no FrmMain window";
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using TWindowContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using TAwarenessOf = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto windowContext = reinterpret_cast<TWindowContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    const auto awarenessOf = reinterpret_cast<TAwarenessOf>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    ASSERT_TRUE(windowContext != nullptr && awarenessOf != nullptr);
    const DPI_AWARENESS awareness = awarenessOf(windowContext(main));
    EXPECT_NE(awareness, DPI_AWARENESS_UNAWARE);
    EXPECT_NE(awareness, DPI_AWARENESS_INVALID);
    program.CloseAndExpectCleanExit(main);
}

TEST(Density, WindowsAndControlsHaveTheStoredSizesScaled)
{
    // This process sees the screen the program sees.
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), gDpi) << "the screen is not at the asked density";
    ReleaseDC(nullptr, screen);

    TProgram program;
    HWND main = program.WaitForWindow(L"FrmMain");
    ASSERT_NE(main, nullptr) << "no FrmMain window";
    {
        SCOPED_TRACE("FrmMain");
        ExpectLayout(main, 278, 390,
                     {{L"Static", L"产品名称：", 32, 56, 0, 0},
                      {L"Edit", MemoFirstLine(), 32, 160, 201, 201},
                      {L"Button", L"获取产品名称", 64, 94, 121, 35},
                      {L"Edit", L"edtProduct", 98, 53, 121, 21}});
    }

    TStored button{L"Button", L"获取产品名称", 0, 0, 0, 0};
    TChildSearch search{button, nullptr};
    EnumChildWindows(main, &MatchChild, reinterpret_cast<LPARAM>(&search));
    ASSERT_NE(search.Found, nullptr);
    ClickAt(search.Found);
    HWND product = program.WaitForWindow(L"FrmProduct");
    ASSERT_NE(product, nullptr) << "the click opened no FrmProduct window";
    {
        SCOPED_TRACE("FrmProduct");
        ExpectLayout(product, 307, 264,
                     {{L"Static", L"请输入产品名称：", 56, 56, 0, 0},
                      {L"Edit", L"数控车床001", 56, 75, 121, 21},
                      {L"Button", L"确定", 77, 131, 75, 25}});
    }
    PostMessageW(product, WM_CLOSE, 0, 0);
    ASSERT_TRUE(testwin32::PumpUntil([&] { return IsWindowVisible(product) == FALSE; }));
    program.CloseAndExpectCleanExit(main);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testwin32::ProgramFromArguments(argc, argv);
    if (argc > 2)
        gDpi = std::atoi(argv[2]);
    return RUN_ALL_TESTS();
}
