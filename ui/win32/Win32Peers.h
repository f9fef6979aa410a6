// The Win32 windows behind the core's forms and controls.
#pragma once

#include <windows.h>

#include "ui/Controls.h"
#include "ui/WidgetSet.h"

namespace ui {
class TForm;
class TWinControl;

// The window behind a peer of this backend, which every peer gives through Holder(); found from
// a window handle through win32::HolderOfWindow. So tab order, the message loop and the tests
// reach the windows.
class TPeerHolder {
public:
    explicit TPeerHolder(TControl& control) : FControl(control) {}
    virtual ~TPeerHolder();
    TPeerHolder(const TPeerHolder&) = delete;
    TPeerHolder& operator=(const TPeerHolder&) = delete;

    HWND Handle() const { return FHandle; }
    TControl& Control() const { return FControl; }
    // The control as the core's focus and key events want it; null for labels.
    TWinControl* WinControl() const;
    // The colour its text is drawn in (WM_CTLCOLOR*); GetSysColor index.
    int TextColorIndex() const { return FTextColorIndex; }
    // The colour of its background, as a GetSysColor index.
    int BackgroundColorIndex() const { return FBackgroundColorIndex; }

protected:
    // Adopts a new window: HolderOfWindow finds this holder from it from now on.
    void Attach(HWND handle);
    // Lets go of the window as it is destroyed: nothing reaches the core from it any more.
    void Detach();
    // Puts the font on the window, keeping one reference of the widget set's cache. Nothing
    // is sent when the window has that font and colour already.
    void ApplyFont(const TFontSpec& spec, bool redraw);
    // Takes the background's colour, and repaints the window when it changes.
    void ApplyColor(TColor color);

    // The window's text and enabled state, each set only when it changes: under Wine every
    // window call is a round trip to the server.
    void ShowText(const String& text);
    void Enable(bool enabled);

    TControl& FControl;
    HWND FHandle = nullptr;
    // What the setters gave last, so that a call with the same value costs no window call.
    RECT FBounds{0, 0, 0, 0};
    bool FShown = false;

private:
    HFONT FFont = nullptr;
    int FTextColorIndex = COLOR_WINDOWTEXT;
    int FBackgroundColorIndex = COLOR_BTNFACE;
};

}  // namespace ui

namespace ui::win32 {

// The holder of one of our forms or controls, or null for any other window.
TPeerHolder* HolderOfWindow(HWND window);

// One of our forms: a top-level window of the forms' window class.
class Win32FormPeer : public TFormPeer, public TPeerHolder {
public:
    Win32FormPeer(TForm& form, Win32FormPeer* owner);

    TPeerHolder& Holder() override { return *this; }
    // The window class of every form; registered once by the widget set.
    static ATOM RegisterWindowClass(HINSTANCE instance);
    static constexpr const wchar_t* kClassName = L"ProductDemo.Form";

    void SetCaption(const String& caption) override;
    void SetClientSize(int width, int height) override;
    void SetColor(TColor color) override;
    void SetEnabled(bool enabled) override;
    void Show(TWindowState state) override;
    void Hide() override;
    void Activate() override;
    bool Active() const override;
    void BeginModal(const std::vector<TFormPeer*>& others) override;
    void EndModal(const std::vector<TFormPeer*>& others) override;
    void SetTabOrder(const std::vector<TControlPeer*>& order) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    TForm& Form() const;
};

// A system control (STATIC, EDIT, BUTTON) on a form. Those that take the focus are
// subclassed for focus and dialog keys.
class Win32Control : public TPeerHolder {
public:
    // The window is made whole from the control's state: its text, place, size, visibility,
    // enabled state, tab stop and font.
    Win32Control(TControl& control, Win32FormPeer& parent, const wchar_t* className, DWORD style,
                 DWORD exStyle, const String& text);
    ~Win32Control() override;

protected:
    // Every message of a subclassed control, before the system's control handles it.
    virtual LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    // The control's own answer to WM_GETDLGCODE, adjusted per kind.
    virtual LRESULT DialogCode(LRESULT standard, const MSG* message) const;
    // Hands the message on to the system's control.
    LRESULT CallBase(UINT message, WPARAM wParam, LPARAM lParam) const;

private:
    // Classic subclassing, with the holder found in the process: comctl32's SetWindowSubclass
    // looks its data up in a window property for every message, which under Wine is a trip
    // to the window server each time.
    static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Unsubclass();
    WNDPROC FBaseProc = nullptr;  // the system control's own procedure while subclassed
    bool FMouseDown = false;  // a mouse button is going down: focus that comes now is the mouse's
};

// What every control's peer does the same way, on top of the interface it implements.
template <typename Interface>
class Win32ControlPeer : public Interface, public Win32Control {
public:
    using Win32Control::Win32Control;

    TPeerHolder& Holder() override { return *this; }
    void SetBounds(int left, int top, int width, int height) override;
    void SetText(const String& text) override;
    String Text() const override;
    void SetFont(const TFontSpec& font) override;
    void SetColor(TColor color) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetTabStop(bool tabStop) override;
    void SetFocus() override;
    bool Focused() const override;
    TSize PreferredSize() const override;
};

class Win32LabelPeer : public Win32ControlPeer<TControlPeer> {
public:
    Win32LabelPeer(TControl& control, Win32FormPeer& parent);
    TSize PreferredSize() const override;
};

class Win32EditPeer : public Win32ControlPeer<TEditPeer> {
public:
    Win32EditPeer(TWinControl& control, Win32FormPeer& parent);
    void SelectAll() override;
    void SetLabelledBy(TControlPeer& label) override;

protected:
    LRESULT DialogCode(LRESULT standard, const MSG* message) const override;
};

class Win32ButtonPeer : public Win32ControlPeer<TControlPeer> {
public:
    Win32ButtonPeer(TWinControl& control, Win32FormPeer& parent);

protected:
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class Win32MemoPeer : public Win32ControlPeer<TControlPeer> {
public:
    Win32MemoPeer(TWinControl& control, Win32FormPeer& parent);
    void SetText(const String& text) override;

protected:
    LRESULT DialogCode(LRESULT standard, const MSG* message) const override;
};

// The window of a form: the core holds only form windows that CreateForm made, all of this
// class.
inline Win32FormPeer& FormOf(TFormPeer& peer)
{
    return static_cast<Win32FormPeer&>(peer);
}

}  // namespace ui::win32
