// ProductDemo.exe as a screen reader sees it: the focus events that the system sends (a
// WinEvent hook out of context, as screen readers install it) and the objects that oleacc
// makes of its windows, read from another process. The product window is opened by a real
// click.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/MemoLines.h"
#include "tests/win32/Program.h"

namespace {

using testwin32::ClickAt;
using testwin32::Narrow;
using testwin32::PumpUntil;
using testwin32::TProgram;

// --- Focus events, as the hook receives them: on this thread, while it pumps messages.

struct TFocusEvent {
    HWND Window;
    LONG Object;
    LONG Child;
};

std::vector<TFocusEvent> gFocusEvents;

void CALLBACK OnFocusEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    gFocusEvents.push_back({window, object, child});
}

// --- What oleacc says about an object.

struct TAccessible {
    LONG Role = 0;
    std::wstring Name;
    std::wstring Value;
    HWND Window = nullptr;
};

std::wstring Take(BSTR text)
{
    std::wstring out = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return out;
}

TAccessible Describe(IAccessible* object, LONG child = CHILDID_SELF)
{
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = child;
    TAccessible result;
    VARIANT role;
    VariantInit(&role);
    if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4)
        result.Role = role.lVal;
    VariantClear(&role);
    BSTR text = nullptr;
    if (object->get_accName(self, &text) == S_OK)
        result.Name = Take(text);
    text = nullptr;
    if (object->get_accValue(self, &text) == S_OK)
        result.Value = Take(text);
    WindowFromAccessibleObject(object, &result.Window);
    return result;
}

IAccessible* ObjectOf(HWND window, LONG objectId)
{
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(objectId), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

// The controls of a window as a screen reader walks them: the children of its client
// object, each described by its own client object, in the order oleacc gives them.
std::vector<TAccessible> Controls(HWND window)
{
    std::vector<TAccessible> controls;
    IAccessible* client = ObjectOf(window, OBJID_CLIENT);
    if (client == nullptr)
        return controls;
    LONG count = 0;
    client->get_accChildCount(&count);
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    LONG obtained = 0;
    if (count > 0 && SUCCEEDED(AccessibleChildren(client, 0, count, children.data(), &obtained))) {
        for (LONG i = 0; i < obtained; ++i) {
            VARIANT& child = children[static_cast<std::size_t>(i)];
            if (child.vt == VT_DISPATCH && child.pdispVal != nullptr) {
                IAccessible* childObject = nullptr;
                if (SUCCEEDED(child.pdispVal->QueryInterface(
                        IID_IAccessible, reinterpret_cast<void**>(&childObject)))) {
                    HWND childWindow = nullptr;
                    WindowFromAccessibleObject(childObject, &childWindow);
                    if (IAccessible* childClient = ObjectOf(childWindow, OBJID_CLIENT)) {
                        controls.push_back(Describe(childClient));
                        childClient->Release();
                    }
                    childObject->Release();
                }
            }
            VariantClear(&child);
        }
    }
    client->Release();
    return controls;
}

// Windows gives a label and a button their own roles; Wine's oleacc has no object of its own
// for those classes and gives them the generic role of a window's client area.
bool HasRole(const TAccessible& object, LONG role)
{
    return object.Role == role ||
           (object.Role == ROLE_SYSTEM_CLIENT &&
            (role == ROLE_SYSTEM_STATICTEXT || role == ROLE_SYSTEM_PUSHBUTTON));
}

const TAccessible* Find(const std::vector<TAccessible>& controls, LONG role,
                        const std::wstring& name)
{
    for (const TAccessible& control : controls)
        if (HasRole(control, role) && control.Name == name)
            return &control;
    return nullptr;
}

std::string Dump(const std::vector<TAccessible>& controls)
{
    std::string out;
    for (const TAccessible& control : controls)
        out += "  role " + std::to_string(control.Role) + " name '" + Narrow(control.Name) +
               "' value '" + Narrow(control.Value) + "'\n";
    return out;
}

// A window as a screen reader announces it when it comes to the front: its client object,
// named by its caption. (Wine's oleacc leaves the role and name of the window object itself
// unanswered; Windows names both after the caption.)
void ExpectWindowNamed(HWND window, const std::wstring& caption)
{
    IAccessible* object = ObjectOf(window, OBJID_CLIENT);
    ASSERT_NE(object, nullptr);
    const TAccessible described = Describe(object);
    object->Release();
    EXPECT_EQ(described.Role, ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(Narrow(described.Name), Narrow(caption));
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        gFocusEvents.clear();
        // Out of context, for every process: the events come to this thread as messages.
        FHook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &OnFocusEvent, 0,
                                0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
        ASSERT_NE(FHook, nullptr);
    }
    void TearDown() override
    {
        if (FHook != nullptr)
            UnhookWinEvent(FHook);
        CoUninitialize();
    }

    // Waits for a focus event on the client of the window that oleacc describes so.
    const TFocusEvent* WaitForFocusEvent(const std::function<bool(const TAccessible&)>& match)
    {
        const TFocusEvent* found = nullptr;
        std::size_t seen = 0;
        PumpUntil([&] {
            for (; seen < gFocusEvents.size() && found == nullptr; ++seen) {
                const TFocusEvent& event = gFocusEvents[seen];
                IAccessible* object = nullptr;
                VARIANT child;
                VariantInit(&child);
                if (event.Object == OBJID_CLIENT &&
                    SUCCEEDED(AccessibleObjectFromEvent(event.Window, event.Object, event.Child,
                                                        &object, &child))) {
                    if (match(Describe(object)))
                        found = &event;
                    object->Release();
                }
                VariantClear(&child);
            }
            return found != nullptr;
        });
        return found;
    }

    std::string FocusEventLog() const
    {
        std::string out;
        for (const TFocusEvent& event : gFocusEvents) {
            wchar_t className[64] = {};
            GetClassNameW(event.Window, className, 64);
            out += "  focus on " + Narrow(className) + " object " + std::to_string(event.Object) +
                   "\n";
        }
        return out;
    }

private:
    HWINEVENTHOOK FHook = nullptr;
};

// The main form's memo: a text object whose value is the memo's eleven lines.
bool IsMemo(const TAccessible& object)
{
    return object.Role == ROLE_SYSTEM_TEXT && Narrow(object.Value) == testsupport::MemoText("\r\n");
}

TEST_F(Accessibility, FocusEventForTheMemoWhenTheMainWindowOpens)
{
    TProgram program;
    HWND main = program.WaitForWindow(L"FrmMain");
    ASSERT_NE(main, nullptr) << "no FrmMain window";
    const TFocusEvent* event = WaitForFocusEvent(&IsMemo);
    ASSERT_NE(event, nullptr) << "no focus event for the memo; events seen:\n" << FocusEventLog();
    EXPECT_EQ(GetAncestor(event->Window, GA_ROOT), main);
    // And the focus stays there: what the reader announced is where typing goes.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_NE(GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info), FALSE);
    EXPECT_EQ(info.hwndFocus, event->Window);
    program.CloseAndExpectCleanExit(main);
}

TEST_F(Accessibility, WindowsAndControlsAreNamedAsTheUserSeesThem)
{
    TProgram program;
    HWND main = program.WaitForWindow(L"FrmMain");
    ASSERT_NE(main, nullptr) << "no FrmMain window";
    ExpectWindowNamed(main, L"FrmMain");

    const std::vector<TAccessible> mainControls = Controls(main);
    SCOPED_TRACE("FrmMain's controls:\n" + Dump(mainControls));
    EXPECT_NE(Find(mainControls, ROLE_SYSTEM_STATICTEXT, L"产品名称："), nullptr);
    const TAccessible* edit = nullptr;
    for (const TAccessible& control : mainControls)
        if (control.Role == ROLE_SYSTEM_TEXT && control.Value == L"edtProduct")
            edit = &control;
    ASSERT_NE(edit, nullptr) << "no edit holding edtProduct";
    EXPECT_EQ(Narrow(edit->Name), Narrow(L"产品名称："));
    bool memo = false;
    for (const TAccessible& control : mainControls)
        memo = memo || IsMemo(control);
    EXPECT_TRUE(memo) << "no text object whose value is the memo's eleven lines";
    const TAccessible* button = Find(mainControls, ROLE_SYSTEM_PUSHBUTTON, L"获取产品名称");
    ASSERT_NE(button, nullptr);

    // The product window, opened as the user opens it; its edit takes the focus.
    ClickAt(button->Window);
    HWND product = program.WaitForWindow(L"FrmProduct");
    ASSERT_NE(product, nullptr) << "the click opened no FrmProduct window";
    ExpectWindowNamed(product, L"FrmProduct");
    const TFocusEvent* focused = WaitForFocusEvent([](const TAccessible& object) {
        return object.Role == ROLE_SYSTEM_TEXT && object.Value == L"数控车床001";
    });
    ASSERT_NE(focused, nullptr) << "no focus event for the product's edit; events seen:\n"
                                << FocusEventLog();
    EXPECT_EQ(GetAncestor(focused->Window, GA_ROOT), product);

    const std::vector<TAccessible> productControls = Controls(product);
    SCOPED_TRACE("FrmProduct's controls:\n" + Dump(productControls));
    EXPECT_NE(Find(productControls, ROLE_SYSTEM_STATICTEXT, L"请输入产品名称："), nullptr);
    const TAccessible* productEdit = Find(productControls, ROLE_SYSTEM_TEXT, L"请输入产品名称：");
    ASSERT_NE(productEdit, nullptr) << "no edit named after its label";
    EXPECT_EQ(Narrow(productEdit->Value), Narrow(L"数控车床001"));
    EXPECT_NE(Find(productControls, ROLE_SYSTEM_PUSHBUTTON, L"确定"), nullptr);

    // The close box cancels; then the main window ends the program.
    PostMessageW(product, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(product) == FALSE; }));
    program.CloseAndExpectCleanExit(main);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testwin32::ProgramFromArguments(argc, argv);
    return RUN_ALL_TESTS();
}
