// How ProductDemo.exe shows its first window, by the show command it was started with: the
// program is started as a shell or a shortcut would start it, and looked at from outside.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring gProgram = L"ProductDemo.exe";

struct TStarted {
    PROCESS_INFORMATION Process{};
    HWND Window = nullptr;
};

struct TSearch {
    DWORD ProcessId;
    HWND Found;
};

BOOL CALLBACK MatchMainWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<TSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (owner == search->ProcessId && IsWindowVisible(window) &&
        std::wstring(title) == L"FrmMain") {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

// The program's top-level window titled FrmMain, once it is shown.
HWND FindMainWindow(DWORD processId)
{
    TSearch search{processId, nullptr};
    EnumWindows(&MatchMainWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

TStarted Start(WORD showCommand)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    std::wstring commandLine = L"\"" + gProgram + L"\"";
    TStarted started;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started.Process)) {
        ADD_FAILURE() << "could not start the program: error " << GetLastError();
        return started;
    }
    WaitForInputIdle(started.Process.hProcess, 20000);
    for (int i = 0; i < 400 && started.Window == nullptr; ++i) {
        started.Window = FindMainWindow(started.Process.dwProcessId);
        if (started.Window == nullptr)
            Sleep(50);
    }
    return started;
}

// Closes the window as its close box does; the program must end by itself with code 0.
void CloseAndExpectCleanExit(TStarted& started)
{
    if (started.Window != nullptr)
        PostMessageW(started.Window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (started.Process.hProcess == nullptr)
        return;
    const DWORD waited = WaitForSingleObject(started.Process.hProcess, 20000);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the program did not end";
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(started.Process.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(started.Process.hProcess, &code);
    EXPECT_EQ(code, 0U);
    CloseHandle(started.Process.hThread);
    CloseHandle(started.Process.hProcess);
}

TEST(StartupShowCommand, MaximisedMinimisedOrNormal)
{
    struct Case {
        WORD showCommand;
        bool zoomed;
        bool iconic;
    };
    for (const Case& c :
         {Case{SW_SHOWMAXIMIZED, true, false}, Case{SW_SHOWMINNOACTIVE, false, true},
          Case{SW_SHOWNORMAL, false, false}}) {
        SCOPED_TRACE(c.showCommand);
        TStarted started = Start(c.showCommand);
        ASSERT_NE(started.Window, nullptr) << "no FrmMain window";
        // Give the window system time to settle the state it was asked for.
        for (int i = 0; i < 100 && (IsZoomed(started.Window) != FALSE) != c.zoomed; ++i)
            Sleep(50);
        EXPECT_EQ(IsZoomed(started.Window) != FALSE, c.zoomed);
        EXPECT_EQ(IsIconic(started.Window) != FALSE, c.iconic);
        CloseAndExpectCleanExit(started);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        gProgram = std::wstring(argv[1], argv[1] + std::char_traits<char>::length(argv[1]));
    return RUN_ALL_TESTS();
}
