// What the core needs from a window system. A backend implements these interfaces and
// reports what the user does through PeerEvents.h; it decides nothing about the program.
//
// The contract, besides each call's own comment:
// - Everything runs on one thread, the one that made the widget set.
// - HandleMessage waits until something happens and may nest: ShowModal runs a loop of its
//   own from inside a click handler, and an error box waits inside whatever loop is running.
//   A nested call must handle the user's input like the outer one.
// - ShowErrorBox does not return until the user has dismissed the box; meanwhile the
//   program's windows take no input, and nothing else of the program runs but what the box
//   itself needs.
// - A backend calls into the program only through PeerEvents (never a handler directly), so
//   that every call passes the core's dispatch, which catches and reports exceptions. It may
//   do so from inside a call of the core's (a toolkit that reports the focus at once when
//   SetFocus moves it); the core is ready for that.
// - There is one creation call per kind of control: a backend that forgets one does not
//   compile, and a peer is made for the class that it shows, never for a base class.
// - Each peer is asked only what it can answer, and every call of its interface is pure
//   virtual: a form's window is no control (TFormPeer), and only an edit selects its text or
//   is named by a label (TEditPeer).
#pragma once

#include <memory>
#include <vector>

#include "Graphics.h"
#include "UString.h"

namespace ui {

class TButton;
class TEdit;
class TForm;
class TLabel;
class TMemo;

enum class TWindowState { Normal, Maximized, Minimized };

struct TSize {
    int Width = 0;
    int Height = 0;
};

// A backend's own record of one of its windows or controls: the widget, window handle or page
// element behind a peer. Each backend defines it once, in its <X>Peers.h; the core never looks
// inside.
class TPeerHolder;

// What the core owns of a backend, and frees with its form or control: a window or a control,
// which have nothing else in common.
class TPeer {
public:
    virtual ~TPeer() = default;
    // The backend's side of this peer: how a backend reaches the native object of any peer
    // that the core hands it back (tab order, labels, tests), without asking for its class.
    virtual TPeerHolder& Holder() = 0;
};

// One native control on a form's window. Coordinates are in the backend's own pixels,
// relative to the window's client area; the core has already scaled them to the screen's
// density.
class TControlPeer : public TPeer {
public:
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    virtual void SetText(const String& text) = 0;
    virtual String Text() const = 0;
    // The text's colour comes with the font; this is the control's background. A control
    // whose kind the system draws in its own colours (a button) keeps them.
    virtual void SetFont(const TFontSpec& font) = 0;
    virtual void SetColor(TColor color) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetTabStop(bool tabStop) = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    // The size the control wants for its text (labels size themselves to their caption).
    virtual TSize PreferredSize() const = 0;
};

// An edit box: a control that also selects its text and is named by a label.
class TEditPeer : public TControlPeer {
public:
    // Selects the whole text.
    virtual void SelectAll() = 0;
    // The label that names this edit for assistive technology, as a screen reader announces
    // it. Called once every control of the form has its peer.
    virtual void SetLabelledBy(TControlPeer& label) = 0;
};

// One top-level window. It is not a control: it has a caption and a client size, and the
// window manager places it, shows it and gives it the activation. The window takes the form's
// font as it is made, for the controls that follow it.
class TFormPeer : public TPeer {
public:
    virtual void SetCaption(const String& caption) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    // The client area's background.
    virtual void SetColor(TColor color) = 0;
    // A disabled window takes no input.
    virtual void SetEnabled(bool enabled) = 0;
    // Normal and Maximized also activate the window; Minimized does not.
    virtual void Show(TWindowState state) = 0;
    virtual void Hide() = 0;
    virtual void Activate() = 0;
    virtual bool Active() const = 0;
    // Shows the window as the program's modal one and activates it; input to `others` is
    // blocked until EndModal, which hides the window and unblocks them again.
    virtual void BeginModal(const std::vector<TFormPeer*>& others) = 0;
    virtual void EndModal(const std::vector<TFormPeer*>& others) = 0;
    // The controls in the order Tab visits them.
    virtual void SetTabOrder(const std::vector<TControlPeer*>& order) = 0;
};

class TWidgetSet {
public:
    virtual ~TWidgetSet() = default;

    // `owner` is the window that this one belongs to (null for the main form): it stays in
    // front of its owner and has no taskbar entry of its own. The window is made with the
    // form's font; the core gives it caption, size and enabled state afterwards.
    virtual std::unique_ptr<TFormPeer> CreateForm(TForm& form, TFormPeer* owner) = 0;
    // The controls, each on its form's window. The peer shows the control's stored state
    // once the core has assigned it (AssignPeerState); it reports clicks, focus and keys.
    virtual std::unique_ptr<TControlPeer> CreateLabel(TLabel& label, TFormPeer& parent) = 0;
    virtual std::unique_ptr<TEditPeer> CreateEdit(TEdit& edit, TFormPeer& parent) = 0;
    virtual std::unique_ptr<TControlPeer> CreateButton(TButton& button, TFormPeer& parent) = 0;
    virtual std::unique_ptr<TControlPeer> CreateMemo(TMemo& memo, TFormPeer& parent) = 0;

    // Waits for at least one event and handles what is pending; may nest (see above). Returns
    // early after WakeUp.
    virtual void HandleMessage() = 0;
    // Handles what is pending without waiting.
    virtual void ProcessMessages() = 0;
    // Makes a waiting HandleMessage return (after Terminate, say).
    virtual void WakeUp() = 0;

    // A modal message box with an error icon and one OK button, in front of `owner` (or of
    // the whole program when null); returns once the user has dismissed it.
    virtual void ShowErrorBox(const String& title, const String& text, TFormPeer* owner) = 0;

    // The density the stored layouts (designed at 96) are scaled to, in this backend's pixels.
    // A toolkit that scales by itself answers 96.
    virtual int LayoutPixelsPerInch() const = 0;
    // The program file's full path.
    virtual String ExeName() const = 0;
    // How the program was asked to show its first window.
    virtual TWindowState StartupWindowState() const { return TWindowState::Normal; }
};

// Made by the backend linked into the program; called once, by the application object, which
// owns what it returns (TApplication::Shutdown destroys it).
std::unique_ptr<TWidgetSet> CreateWidgetSet();

// The application object's widget set.
TWidgetSet& WidgetSet();

}  // namespace ui
