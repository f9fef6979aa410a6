// ProductDemo.exe started from another Windows program, as a shell starts it, under the same
// Wine session: what the tests that look at it from outside share.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

namespace testwin32 {

// The program under test; main() may name another.
inline std::wstring gProgram = L"ProductDemo.exe";

inline std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

inline std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// Handles this thread's messages (a WinEvent hook's events among them) until `done` holds or
// the time is up.
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 20000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done())
            return true;
        if (GetTickCount() - start > milliseconds)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The program, started as a shell starts it; ended when the test is done with it.
class TProgram {
public:
    TProgram()
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + gProgram + L"\"";
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &FProcess) == FALSE)
            ADD_FAILURE() << "could not start the program: error " << GetLastError();
    }
    ~TProgram()
    {
        if (FProcess.hProcess == nullptr)
            return;
        if (WaitForSingleObject(FProcess.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(FProcess.hProcess, 1);
        CloseHandle(FProcess.hThread);
        CloseHandle(FProcess.hProcess);
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    HANDLE Process() const { return FProcess.hProcess; }

    // The program's visible top-level window with this caption, once it is there.
    HWND WaitForWindow(const std::wstring& caption)
    {
        HWND found = nullptr;
        PumpUntil([&] {
            found = FindShown(caption);
            return found != nullptr;
        });
        return found;
    }

    // Closing the main window ends the program, with exit code 0.
    void CloseAndExpectCleanExit(HWND mainWindow)
    {
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
        ASSERT_EQ(WaitForSingleObject(FProcess.hProcess, 20000), WAIT_OBJECT_0)
            << "the program did not end";
        DWORD code = 1;
        GetExitCodeProcess(FProcess.hProcess, &code);
        EXPECT_EQ(code, 0U);
    }

private:
    struct TSearch {
        DWORD ProcessId;
        const std::wstring& Caption;
        HWND Found;
    };

    static BOOL CALLBACK Match(HWND window, LPARAM data)
    {
        auto* search = reinterpret_cast<TSearch*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t title[64] = {};
        GetWindowTextW(window, title, 64);
        if (owner == search->ProcessId && IsWindowVisible(window) != FALSE &&
            search->Caption == title) {
            search->Found = window;
            return FALSE;
        }
        return TRUE;
    }

    HWND FindShown(const std::wstring& caption) const
    {
        TSearch search{FProcess.dwProcessId, caption, nullptr};
        EnumWindows(&Match, reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }

    PROCESS_INFORMATION FProcess{};
};

// A left click at the middle of the window, as the mouse gives it.
inline void ClickAt(HWND window)
{
    RECT bounds;
    GetWindowRect(window, &bounds);
    const int x = (bounds.left + bounds.right) / 2;
    const int y = (bounds.top + bounds.bottom) / 2;
    INPUT inputs[3] = {};
    for (INPUT& input : inputs)
        input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 over the primary screen.
    inputs[0].mi.dx = MulDiv(x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    inputs[0].mi.dy = MulDiv(y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, inputs, sizeof(INPUT));
}

// Takes the program's path from the command line, after GoogleTest's own arguments.
inline void ProgramFromArguments(int argc, char** argv)
{
    if (argc > 1)
        gProgram = std::wstring(argv[1], argv[1] + std::char_traits<char>::length(argv[1]));
}

}  // namespace testwin32
