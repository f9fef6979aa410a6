#include "ui/win32/Win32Peers.h"

#include <unordered_map>

#include "ui/Exceptions.h"
#include "ui/Forms.h"
#include "ui/PeerEvents.h"
#include "ui/win32/Win32String.h"
#include "ui/win32/Win32WidgetSet.h"

namespace ui::win32 {

namespace {

// Our windows and their holders; no other window is in it. Kept in the process rather than
// as a window property, because every property lookup is a trip to the window server under
// Wine, and the window procedures look their holder up for every message. All our windows
// belong to the one GUI thread.
std::unordered_map<HWND, TPeerHolder*>& Holders()
{
    static std::unordered_map<HWND, TPeerHolder*> holders;
    return holders;
}

int ColorIndex(TColor color)
{
    switch (color) {
    case TColor::clBtnFace: return COLOR_BTNFACE;
    case TColor::clWindow: return COLOR_WINDOW;
    case TColor::clWindowText: return COLOR_WINDOWTEXT;
    case TColor::clBtnText: return COLOR_BTNTEXT;
    case TColor::clGrayText: return COLOR_GRAYTEXT;
    case TColor::clHighlight: return COLOR_HIGHLIGHT;
    case TColor::clHighlightText: return COLOR_HIGHLIGHTTEXT;
    }
    return COLOR_WINDOWTEXT;
}

String WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    String text(static_cast<std::size_t>(length) + 1, u'\0');
    const int copied = GetWindowTextW(window, Wide(text), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

// An edit control breaks lines only at CR LF; the core's texts may break at LF or CR alone.
String WithCrLf(const String& text)
{
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// The size that `text` takes in the window's font, as DrawText lays it out (line breaks and
// tabs included). An empty text still has the height of one line.
SIZE TextExtent(HWND window, const String& text)
{
    const String shown = text.empty() ? String(u" ") : text;
    HDC dc = GetDC(window);
    auto* const font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    RECT bounds{0, 0, 0, 0};
    DrawTextW(dc, Wide(shown), static_cast<int>(shown.size()), &bounds,
              DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
    if (previous != nullptr)
        SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

}  // namespace

}  // namespace ui::win32

// --- The holder

namespace ui {

using win32::Wide;
using win32::Win32WidgetSet;

TPeerHolder::~TPeerHolder()
{
    if (FHandle != nullptr) {
        HWND handle = FHandle;
        Detach();
        DestroyWindow(handle);
    }
    if (FFont != nullptr)
        Win32WidgetSet::Instance().ReleaseFont(FFont);
}

TWinControl* TPeerHolder::WinControl() const
{
    return FControl.AsWinControl();
}

void TPeerHolder::Attach(HWND handle)
{
    FHandle = handle;
    win32::Holders()[handle] = this;
}

void TPeerHolder::Detach()
{
    if (FHandle == nullptr)
        return;
    win32::Holders().erase(FHandle);
    FHandle = nullptr;
}

void TPeerHolder::ApplyFont(const TFontSpec& spec, bool redraw)
{
    HFONT font = Win32WidgetSet::Instance().AcquireFont(spec);
    const int colorIndex = win32::ColorIndex(spec.Color);
    if (font == FFont && colorIndex == FTextColorIndex) {
        Win32WidgetSet::Instance().ReleaseFont(font);
        return;
    }
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
    if (FFont != nullptr)
        Win32WidgetSet::Instance().ReleaseFont(FFont);
    FFont = font;
    FTextColorIndex = colorIndex;
}

void TPeerHolder::ApplyColor(TColor color)
{
    const int index = win32::ColorIndex(color);
    if (index == FBackgroundColorIndex)
        return;
    FBackgroundColorIndex = index;
    if (FHandle != nullptr)
        InvalidateRect(FHandle, nullptr, TRUE);
}

void TPeerHolder::ShowText(const String& text)
{
    // Compared with the window's own text, which the user may have changed.
    if (win32::WindowText(FHandle) == text)
        return;
    SetWindowTextW(FHandle, Wide(text));
}

void TPeerHolder::Enable(bool enabled)
{
    // Asked of the window: a modal form disables the others without this setter.
    if ((IsWindowEnabled(FHandle) != FALSE) == enabled)
        return;
    EnableWindow(FHandle, enabled ? TRUE : FALSE);
}

}  // namespace ui

namespace ui::win32 {

TPeerHolder* HolderOfWindow(HWND window)
{
    if (window == nullptr)
        return nullptr;
    const auto& holders = Holders();
    const auto found = holders.find(window);
    return found != holders.end() ? found->second : nullptr;
}

// --- The common operations of the controls' peers

template <typename Interface>
void Win32ControlPeer<Interface>::SetBounds(int left, int top, int width, int height)
{
    const RECT bounds{left, top, left + width, top + height};
    if (EqualRect(&bounds, &FBounds) != FALSE)
        return;
    MoveWindow(FHandle, left, top, width, height, TRUE);
    FBounds = bounds;
}

template <typename Interface>
void Win32ControlPeer<Interface>::SetText(const String& text)
{
    ShowText(text);
}

template <typename Interface>
String Win32ControlPeer<Interface>::Text() const
{
    return WindowText(FHandle);
}

template <typename Interface>
void Win32ControlPeer<Interface>::SetFont(const TFontSpec& font)
{
    ApplyFont(font, true);
}

template <typename Interface>
void Win32ControlPeer<Interface>::SetColor(TColor color)
{
    ApplyColor(color);
}

template <typename Interface>
void Win32ControlPeer<Interface>::SetVisible(bool visible)
{
    if (visible == FShown)
        return;
    FShown = visible;
    ShowWindow(FHandle, visible ? SW_SHOWNA : SW_HIDE);
}

template <typename Interface>
void Win32ControlPeer<Interface>::SetEnabled(bool enabled)
{
    Enable(enabled);
}

template <typename Interface>
void Win32ControlPeer<Interface>::SetTabStop(bool tabStop)
{
    const LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
    if (((style & WS_TABSTOP) != 0) == tabStop)
        return;
    SetWindowLongPtrW(FHandle, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
}

template <typename Interface>
void Win32ControlPeer<Interface>::SetFocus()
{
    ::SetFocus(FHandle);
}

template <typename Interface>
bool Win32ControlPeer<Interface>::Focused() const
{
    return FHandle != nullptr && GetFocus() == FHandle;
}

template <typename Interface>
TSize Win32ControlPeer<Interface>::PreferredSize() const
{
    // The text in one piece, inside the control's frame.
    const SIZE text = TextExtent(FHandle, WindowText(FHandle));
    RECT window;
    RECT client;
    GetWindowRect(FHandle, &window);
    GetClientRect(FHandle, &client);
    return {text.cx + (window.right - window.left) - client.right,
            text.cy + (window.bottom - window.top) - client.bottom};
}

template class Win32ControlPeer<TControlPeer>;
template class Win32ControlPeer<TEditPeer>;

// --- Win32FormPeer

ATOM Win32FormPeer::RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = instance;
    // The program's icon; neither form has one of its own.
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass);
}

Win32FormPeer::Win32FormPeer(TForm& form, Win32FormPeer* owner) : TPeerHolder(form)
{
    ApplyColor(form.Color());  // before the window exists, so that it costs no repaint
    const Win32WidgetSet& widgetSet = Win32WidgetSet::Instance();
    // An owned window stays in front of its owner and has no taskbar button; the main form
    // carries the program's. WS_EX_CONTROLPARENT lets Tab reach the controls.
    const DWORD exStyle = WS_EX_CONTROLPARENT | (owner == nullptr ? WS_EX_APPWINDOW : 0);
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // The position is the window system's choice; the size is the form's client size in its
    // frame from the start, as resizing later costs a round of messages.
    RECT frame{0, 0, form.Width(), form.Height()};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    CreateWindowExW(exStyle, MAKEINTATOM(widgetSet.FormClass()), Wide(form.Caption()), style,
                    CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                    frame.bottom - frame.top, owner != nullptr ? owner->Handle() : nullptr, nullptr,
                    widgetSet.Module(), this);
    if (FHandle == nullptr)
        throw Exception(u"Cannot create the window of " + form.Name());
    // An owned window is a pop-up as well, with the same frame: under Wine that makes it a
    // transient dialog, which window managers activate when it appears (openbox activates no
    // other window that skips the taskbar). Made a pop-up only now, as CW_USEDEFAULT places
    // overlapped windows alone. With a caption and a sizing border the frame is the same
    // either way, so nothing cached about it changes, and Wine reads the style for its window
    // manager hints when the window is first shown.
    if (owner != nullptr)
        SetWindowLongPtrW(FHandle, GWL_STYLE, GetWindowLongPtrW(FHandle, GWL_STYLE) | WS_POPUP);
}

TForm& Win32FormPeer::Form() const
{
    return static_cast<TForm&>(FControl);
}

LRESULT CALLBACK Win32FormPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // Attached before CreateWindowEx returns, so the messages of creation find the peer.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        static_cast<Win32FormPeer*>(create->lpCreateParams)->Attach(window);
    }
    // Only our forms have this window procedure, and they keep their holder until
    // WM_NCDESTROY.
    auto* peer = static_cast<Win32FormPeer*>(HolderOfWindow(window));
    if (peer == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return peer->Message(message, wParam, lParam);
}

LRESULT Win32FormPeer::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // The window system only asks; whether and how the form closes is the core's decision.
        PeerEvents::CloseRequest(Form());
        return 0;

    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
            // The system's step first: DefWindowProc puts the focus on the window. The core
            // then moves it on to the control it chooses, a change from one window to another
            // that the system reports to screen readers (Wine sends no focus event for the
            // first focus of a thread that had none, such as a new window's).
            DefWindowProcW(FHandle, message, wParam, lParam);
            PeerEvents::Activated(Form());
            return 0;
        }
        break;

    case WM_COMMAND:
        // A button's click. The IDOK and IDCANCEL that the dialog manager sends for Enter and
        // Esc carry no control of ours and are ignored (see TEdit).
        if (HIWORD(wParam) == BN_CLICKED) {
            TPeerHolder* holder = HolderOfWindow(reinterpret_cast<HWND>(lParam));
            if (holder != nullptr && GetParent(holder->Handle()) == FHandle)
                PeerEvents::Click(holder->Control());
        }
        return 0;

    case WM_ERASEBKGND:
        // The window class paints the button face; another colour is painted here.
        if (BackgroundColorIndex() != COLOR_BTNFACE) {
            RECT client;
            GetClientRect(FHandle, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client,
                     GetSysColorBrush(BackgroundColorIndex()));
            return 1;
        }
        break;

    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        // The system's brush, with the text in the control's font colour, unless the control
        // has another background. A disabled control keeps the system's grey text and face.
        LRESULT brush = DefWindowProcW(FHandle, message, wParam, lParam);
        auto* control = reinterpret_cast<HWND>(lParam);
        TPeerHolder* holder = HolderOfWindow(control);
        if (holder == nullptr || IsWindowEnabled(control) == FALSE)
            return brush;
        auto* dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(holder->TextColorIndex()));
        const int standard = message == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE;
        if (holder->BackgroundColorIndex() != standard) {
            SetBkColor(dc, GetSysColor(holder->BackgroundColorIndex()));
            brush = reinterpret_cast<LRESULT>(GetSysColorBrush(holder->BackgroundColorIndex()));
        }
        return brush;
    }

    case WM_SETCURSOR:
        // A press on the window while a modal one disables it: the system brings the modal
        // window back to the front, as Windows does for a modal window's owner.
        if (LOWORD(lParam) == static_cast<WORD>(HTERROR) && HIWORD(lParam) == WM_LBUTTONDOWN &&
            reinterpret_cast<HWND>(wParam) == FHandle) {
            if (HWND popup = GetLastActivePopup(FHandle); popup != FHandle)
                SetForegroundWindow(popup);
        }
        break;

    case WM_NCDESTROY: {
        HWND window = FHandle;
        Detach();
        return DefWindowProcW(window, message, wParam, lParam);
    }

    default: break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

void Win32FormPeer::SetCaption(const String& caption)
{
    ShowText(caption);
}

void Win32FormPeer::SetColor(TColor color)
{
    ApplyColor(color);
}

void Win32FormPeer::SetEnabled(bool enabled)
{
    Enable(enabled);
}

void Win32FormPeer::SetClientSize(int width, int height)
{
    // Compared with the window's own size, which the user may have changed.
    RECT client;
    GetClientRect(FHandle, &client);
    if (client.right == width && client.bottom == height)
        return;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_EXSTYLE)));
    SetWindowPos(FHandle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32FormPeer::Show(TWindowState state)
{
    switch (state) {
    case TWindowState::Minimized: ShowWindow(FHandle, SW_SHOWMINNOACTIVE); return;
    case TWindowState::Maximized: ShowWindow(FHandle, SW_SHOWMAXIMIZED); break;
    case TWindowState::Normal:
        // A window already on screen keeps the state the user gave it.
        ShowWindow(FHandle, IsWindowVisible(FHandle) != FALSE ? SW_SHOW : SW_SHOWNORMAL);
        break;
    }
    Activate();
}

void Win32FormPeer::Hide()
{
    ShowWindow(FHandle, SW_HIDE);
}

void Win32FormPeer::Activate()
{
    SetForegroundWindow(FHandle);
    // Refused when another program has the foreground: then active within the program only.
    if (GetActiveWindow() != FHandle)
        SetActiveWindow(FHandle);
}

bool Win32FormPeer::Active() const
{
    return FHandle != nullptr && GetActiveWindow() == FHandle;
}

void Win32FormPeer::BeginModal(const std::vector<TFormPeer*>& others)
{
    for (TFormPeer* other : others)
        EnableWindow(other->Holder().Handle(), FALSE);
    ShowWindow(FHandle, SW_SHOWNORMAL);
    Activate();
}

void Win32FormPeer::EndModal(const std::vector<TFormPeer*>& others)
{
    // Enabled again before the hide, so that the activation goes back to the owner and not to
    // the window of another program.
    for (TFormPeer* other : others)
        EnableWindow(other->Holder().Handle(), TRUE);
    ShowWindow(FHandle, SW_HIDE);
}

void Win32FormPeer::SetTabOrder(const std::vector<TControlPeer*>& order)
{
    // Tab follows the z-order of the children (GetNextDlgTabItem): stack them in this order.
    std::vector<HWND> handles;
    for (TControlPeer* peer : order)
        if (HWND handle = peer->Holder().Handle(); handle != nullptr)
            handles.push_back(handle);
    // New children go below their siblings, so controls made in tab order are in it already:
    // then moving them would only cost a call each.
    std::size_t inOrder = 0;
    for (HWND child = GetWindow(FHandle, GW_CHILD); child != nullptr && inOrder < handles.size();
         child = GetWindow(child, GW_HWNDNEXT))
        if (child == handles[inOrder])
            ++inOrder;
    if (inOrder == handles.size())
        return;
    HWND previous = HWND_TOP;
    for (HWND handle : handles) {
        SetWindowPos(handle, previous, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        previous = handle;
    }
}

// --- Win32Control

Win32Control::Win32Control(TControl& control, Win32FormPeer& parent, const wchar_t* className,
                           DWORD style, DWORD exStyle, const String& text)
    : TPeerHolder(control)
{
    // Under Wine every window call costs a round trip to the server: one call makes the
    // window as it should be, instead of a setter call for each property afterwards.
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    if (const TWinControl* win = WinControl())
        style = win->TabStop() ? style | WS_TABSTOP : style & ~WS_TABSTOP;
    if (control.Visible())
        style |= WS_VISIBLE;
    if (!control.Enabled())
        style |= WS_DISABLED;
    FBounds = {control.Left(), control.Top(), control.Left() + control.Width(),
               control.Top() + control.Height()};
    FShown = control.Visible();
    ApplyColor(control.Color());
    HWND handle = CreateWindowExW(exStyle, className, Wide(text), style, control.Left(),
                                  control.Top(), control.Width(), control.Height(), parent.Handle(),
                                  nullptr, Win32WidgetSet::Instance().Module(), nullptr);
    if (handle == nullptr)
        throw Exception(u"Cannot create the window of " + control.Name());
    Attach(handle);
    // A label takes no focus and no keys: the system's control does all it needs.
    if (WinControl() != nullptr)
        FBaseProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
    // The form is not on screen yet, so nothing needs redrawing.
    ApplyFont(control.Font(), false);
}

Win32Control::~Win32Control()
{
    Unsubclass();
}

void Win32Control::Unsubclass()
{
    if (FHandle == nullptr || FBaseProc == nullptr)
        return;
    SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FBaseProc));
}

LRESULT Win32Control::CallBase(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return CallWindowProcW(FBaseProc, FHandle, message, wParam, lParam);
}

LRESULT CALLBACK Win32Control::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the controls made above are subclassed with this procedure, and they keep their
    // holder until the subclassing ends.
    auto* peer = static_cast<Win32Control*>(HolderOfWindow(window));
    if (peer == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return peer->Message(message, wParam, lParam);
}

LRESULT Win32Control::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // The control takes the focus while it handles the button: that focus is the mouse's.
        FMouseDown = true;
        const LRESULT result = CallBase(message, wParam, lParam);
        FMouseDown = false;
        return result;
    }

    case WM_SETFOCUS: {
        const LRESULT result = CallBase(message, wParam, lParam);
        if (TWinControl* control = WinControl())
            PeerEvents::FocusIn(*control, FMouseDown ? TFocusReason::Mouse : TFocusReason::Other);
        return result;
    }

    case WM_GETDLGCODE:
        return DialogCode(CallBase(message, wParam, lParam), reinterpret_cast<const MSG*>(lParam));

    case WM_NCDESTROY: {
        HWND window = FHandle;
        const WNDPROC base = FBaseProc;
        Unsubclass();
        Detach();
        return CallWindowProcW(base, window, message, wParam, lParam);
    }

    default: break;
    }
    return CallBase(message, wParam, lParam);
}

LRESULT Win32Control::DialogCode(LRESULT standard, const MSG* /*message*/) const
{
    return standard;
}

// --- The controls

Win32LabelPeer::Win32LabelPeer(TControl& control, Win32FormPeer& parent)
    // A caption is shown as it is: no '&' prefix, and clipped rather than wrapped.
    : Win32ControlPeer(control, parent, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0,
                       control.Text())
{
}

TSize Win32LabelPeer::PreferredSize() const
{
    const SIZE text = TextExtent(FHandle, WindowText(FHandle));
    return {text.cx, text.cy};
}

Win32EditPeer::Win32EditPeer(TWinControl& control, Win32FormPeer& parent)
    : Win32ControlPeer(control, parent, L"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                       control.Text())
{
    SendMessageW(FHandle, EM_SETLIMITTEXT, 0, 0);  // what the user types is not cut short
}

void Win32EditPeer::SelectAll()
{
    SendMessageW(FHandle, EM_SETSEL, 0, -1);
}

// Nothing to tell the system: oleacc names an edit after the static text before it, and the
// controls are made in the layout's order.
void Win32EditPeer::SetLabelledBy(TControlPeer& /*label*/) {}

LRESULT Win32EditPeer::DialogCode(LRESULT standard, const MSG* /*message*/) const
{
    // What Tab selects is the core's decision (AutoSelect), not the dialog manager's.
    return standard & ~DLGC_HASSETSEL;
}

Win32ButtonPeer::Win32ButtonPeer(TWinControl& control, Win32FormPeer& parent)
    // Never BS_DEFPUSHBUTTON: the forms have no default button.
    : Win32ControlPeer(control, parent, L"BUTTON", BS_PUSHBUTTON, 0, control.Text())
{
}

LRESULT Win32ButtonPeer::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog manager makes a button that Tab reaches the default one, and Enter would
    // then click it behind the core's back. It stays a plain push button; Enter on it is
    // the core's (TButton::KeyDown), and Enter elsewhere does nothing (TEdit).
    if (message == BM_SETSTYLE && (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        wParam = (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_PUSHBUTTON;
    return Win32ControlPeer::Message(message, wParam, lParam);
}

Win32MemoPeer::Win32MemoPeer(TWinControl& control, Win32FormPeer& parent)
    // Lines wrap at the control's width, and there are no scroll bars.
    : Win32ControlPeer(control, parent, L"EDIT",
                       ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE,
                       WithCrLf(control.Text()))
{
    SendMessageW(FHandle, EM_SETLIMITTEXT, 0, 0);
}

void Win32MemoPeer::SetText(const String& text)
{
    const String shown = WithCrLf(text);
    if (WindowText(FHandle) == shown)
        return;
    SetWindowTextW(FHandle, Wide(shown));
}

LRESULT Win32MemoPeer::DialogCode(LRESULT standard, const MSG* message) const
{
    // A multi-line edit wants every key. Tab is left to the dialog manager, so it moves on as
    // in the other controls; Esc too, as the edit would otherwise close the window.
    if (message != nullptr && message->message == WM_KEYDOWN &&
        (message->wParam == VK_TAB || message->wParam == VK_ESCAPE))
        standard &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    return standard & ~DLGC_HASSETSEL;
}

}  // namespace ui::win32
