// The manifest's dependency takes effect: the controls come from Common Controls version 6,
// the themed ones, not from the system's version 5 library. This test program carries the
// same manifest as ProductDemo.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ui/Forms.h"

namespace {

std::wstring LoadedCommonControls()
{
    wchar_t path[MAX_PATH] = {};
    HMODULE module = GetModuleHandleW(L"comctl32.dll");
    if (module != nullptr)
        GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

TEST(CommonControls, VersionSixFromTheSideBySideStore)
{
    ui::Application->Initialize();  // the backend loads the common controls
    std::wstring path = LoadedCommonControls();
    for (auto& c : path)
        c = static_cast<wchar_t>(towlower(c));
    // Version 6 lives in the side-by-side store under its assembly's name; version 5 is
    // system32's comctl32.dll. (Under Wine DllGetVersion says 5.81 either way.)
    EXPECT_NE(path.find(L"winsxs"), std::wstring::npos) << std::string(path.begin(), path.end());
    EXPECT_NE(path.find(L"microsoft.windows.common-controls"), std::wstring::npos);
    EXPECT_NE(path.find(L"_6.0."), std::wstring::npos);
}

}  // namespace
