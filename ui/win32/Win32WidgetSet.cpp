#include "ui/win32/Win32WidgetSet.h"

#include <commctrl.h>
#include <shellscalingapi.h>

#include <cstdlib>

#include "ui/Exceptions.h"
#include "ui/PeerEvents.h"
#include "ui/StdCtrls.h"
#include "ui/win32/Win32Peers.h"
#include "ui/win32/Win32String.h"

// An exception that nothing caught is reported by the core's own terminate handler, which the
// application object installs as the program starts. libstdc++'s default handler, replaced
// here in the static link, would print the exception's demangled type to a console that a GUI
// program does not have, and it brings the demangler and printf's formatting into the
// executable: a sixth of its size. What remains of it is what libstdc++ does when it is built
// without that handler: abort.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
}  // namespace __gnu_cxx

namespace ui {

std::unique_ptr<TWidgetSet> CreateWidgetSet()
{
    return std::make_unique<win32::Win32WidgetSet>();
}

namespace win32 {

namespace {

Win32WidgetSet* gInstance = nullptr;

TKey KeyOf(WPARAM virtualKey)
{
    switch (virtualKey) {
    case VK_RETURN: return TKey::Enter;
    case VK_ESCAPE: return TKey::Escape;
    case VK_SPACE: return TKey::Space;
    case VK_TAB: return TKey::Tab;
    default: return TKey::Other;
    }
}

HWND WindowOf(TFormPeer* peer)
{
    return peer != nullptr ? peer->Holder().Handle() : nullptr;
}

int ScreenDensity()
{
    HDC screen = GetDC(nullptr);
    const int density = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return density > 0 ? density : 96;
}

// The manifest declares no DPI awareness, and Windows would then tell the program 96 dpi and
// stretch its windows as bitmaps, blurred. Declared here, the program is told the screen's
// density and scales its layouts by it itself. System awareness: one density for the whole
// session, as a form's layout is scaled once, when it is built. Each call is looked up by
// name, newest first, as Windows 7 has only SetProcessDPIAware. An awareness that is set
// already (by a compatibility setting) is left as it is.
void DeclareDpiAwareness()
{
    using TSetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (const auto setContext = reinterpret_cast<TSetContext>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")))) {
        if (setContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE) != FALSE ||
            GetLastError() == ERROR_ACCESS_DENIED)
            return;
    }
    if (HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        using TSetAwareness = HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS);
        const auto setAwareness = reinterpret_cast<TSetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
        const HRESULT result =
            setAwareness != nullptr ? setAwareness(PROCESS_SYSTEM_DPI_AWARE) : E_NOTIMPL;
        FreeLibrary(shcore);
        if (SUCCEEDED(result) || result == E_ACCESSDENIED)
            return;
    }
    SetProcessDPIAware();
}

}  // namespace

Win32WidgetSet::Win32WidgetSet()
    : FModule(GetModuleHandleW(nullptr)), FThreadId(GetCurrentThreadId())
{
    // Before anything asks the system for a size or a density.
    DeclareDpiAwareness();
    FFormClass = Win32FormPeer::RegisterWindowClass(FModule);
    // Loads the common controls that the manifest asks for (version 6, themed).
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    if (FFormClass == 0)
        throw Exception(u"Cannot register the window class of the forms");
    gInstance = this;
}

Win32WidgetSet::~Win32WidgetSet()
{
    for (const auto& [key, entry] : FFonts)
        DeleteObject(entry.Font);
    UnregisterClassW(MAKEINTATOM(FFormClass), FModule);
    gInstance = nullptr;
}

Win32WidgetSet& Win32WidgetSet::Instance()
{
    return *gInstance;
}

std::unique_ptr<TFormPeer> Win32WidgetSet::CreateForm(TForm& form, TFormPeer* owner)
{
    return std::make_unique<Win32FormPeer>(form, owner != nullptr ? &FormOf(*owner) : nullptr);
}

std::unique_ptr<TControlPeer> Win32WidgetSet::CreateLabel(TLabel& label, TFormPeer& parent)
{
    return std::make_unique<Win32LabelPeer>(label, FormOf(parent));
}

std::unique_ptr<TEditPeer> Win32WidgetSet::CreateEdit(TEdit& edit, TFormPeer& parent)
{
    return std::make_unique<Win32EditPeer>(edit, FormOf(parent));
}

std::unique_ptr<TControlPeer> Win32WidgetSet::CreateButton(TButton& button, TFormPeer& parent)
{
    return std::make_unique<Win32ButtonPeer>(button, FormOf(parent));
}

std::unique_ptr<TControlPeer> Win32WidgetSet::CreateMemo(TMemo& memo, TFormPeer& parent)
{
    return std::make_unique<Win32MemoPeer>(memo, FormOf(parent));
}

void Win32WidgetSet::HandleMessage()
{
    // One message at a time, as the classic loop does: the core checks its loop's condition
    // (a modal result, Terminate) after each one.
    if (!ProcessMessage()) {
        WaitMessage();
        ProcessMessage();
    }
}

void Win32WidgetSet::ProcessMessages()
{
    while (ProcessMessage()) {
    }
}

bool Win32WidgetSet::ProcessMessage()
{
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) == FALSE)
        return false;
    Dispatch(message);
    return true;
}

void Win32WidgetSet::Dispatch(MSG& message)
{
    // The core sees every key first: a control may take one (Enter on a button) before the
    // dialog manager or the control itself does anything with it.
    if (message.message == WM_KEYDOWN) {
        TPeerHolder* holder = HolderOfWindow(message.hwnd);
        if (holder != nullptr && holder->WinControl() != nullptr &&
            PeerEvents::KeyDown(*holder->WinControl(), KeyOf(message.wParam)))
            return;
    }
    // Tab moves the focus as in a dialog. Enter and Esc become IDOK and IDCANCEL, which the
    // forms ignore: they have no default or cancel button (see TEdit).
    if (message.hwnd != nullptr) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (root != nullptr && HolderOfWindow(root) != nullptr &&
            IsDialogMessageW(root, &message) != FALSE)
            return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void Win32WidgetSet::WakeUp()
{
    // Any message ends a WaitMessage; a thread message needs no window to carry it.
    PostThreadMessageW(FThreadId, WM_NULL, 0, 0);
}

void Win32WidgetSet::ShowErrorBox(const String& title, const String& text, TFormPeer* owner)
{
    HWND window = WindowOf(owner);
    // Without an owner the box still blocks every window of the program.
    const UINT type = MB_OK | MB_ICONERROR | (window == nullptr ? MB_TASKMODAL : 0);
    MessageBoxW(window, Wide(text), Wide(title), type);
}

int Win32WidgetSet::LayoutPixelsPerInch() const
{
    return ScreenDensity();
}

String Win32WidgetSet::ExeName() const
{
    String path(MAX_PATH, u'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, Wide(path), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: try again with room for it
    }
}

TWindowState Win32WidgetSet::StartupWindowState() const
{
    STARTUPINFOW info{};
    info.cb = sizeof(info);
    GetStartupInfoW(&info);
    if ((info.dwFlags & STARTF_USESHOWWINDOW) != 0) {
        if (info.wShowWindow == SW_SHOWMAXIMIZED)
            return TWindowState::Maximized;
        if (info.wShowWindow == SW_SHOWMINNOACTIVE)
            return TWindowState::Minimized;
    }
    return TWindowState::Normal;
}

HFONT Win32WidgetSet::AcquireFont(const TFontSpec& spec)
{
    const TFontKey key{spec.Name, spec.Height, spec.Styles, spec.Charset};
    auto it = FFonts.find(key);
    if (it == FFonts.end()) {
        const auto has = [&](TFontStyle style) {
            return (spec.Styles & static_cast<int>(style)) != 0;
        };
        const auto flag = [&](TFontStyle style) -> DWORD { return has(style) ? TRUE : FALSE; };
        HFONT font = CreateFontW(spec.Height, 0, 0, 0, has(TFontStyle::Bold) ? FW_BOLD : FW_NORMAL,
                                 flag(TFontStyle::Italic), flag(TFontStyle::Underline),
                                 flag(TFontStyle::StrikeOut), static_cast<DWORD>(spec.Charset),
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, Wide(spec.Name));
        if (font == nullptr)
            throw Exception(u"Cannot create the font " + spec.Name);
        it = FFonts.emplace(key, TFontEntry{font, 0}).first;
    }
    ++it->second.Users;
    return it->second.Font;
}

void Win32WidgetSet::ReleaseFont(HFONT font)
{
    for (auto it = FFonts.begin(); it != FFonts.end(); ++it) {
        if (it->second.Font != font)
            continue;
        if (--it->second.Users == 0) {
            DeleteObject(font);
            FFonts.erase(it);
        }
        return;
    }
}

}  // namespace win32
}  // namespace ui
