// What the core needs from a window system. A backend implements these interfaces and
// reports what the user does through PeerEvents.h; it decides nothing about the program.
#pragma once

#include <memory>
#include <vector>

#include "UString.h"

namespace ui {

class TControl;
class TForm;
struct TFontSpec;

enum class TPeerKind { Label, Edit, Button, Memo };
enum class TWindowState { Normal, Maximized, Minimized };

struct TSize {
    int Width = 0;
    int Height = 0;
};

// One native control. Coordinates are in the backend's own pixels, relative to the parent's
// client area; the core has already scaled them to the screen's density.
class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    virtual void SetText(const String& text) = 0;
    virtual String Text() const = 0;
    virtual void SetFont(const TFontSpec& font) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetTabStop(bool tabStop) = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    // Edits only: select the whole text.
    virtual void SelectAll() {}
    // The size the control wants for its text (labels size themselves to their caption).
    virtual TSize PreferredSize() const = 0;
};

// One top-level window. SetBounds sets the client size; left and top are left to the window
// manager, as a new window's position is the window system's choice.
class TFormPeer : public TControlPeer {
public:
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
    // front of its owner and has no taskbar entry of its own.
    virtual std::unique_ptr<TFormPeer> CreateForm(TForm& form, TFormPeer* owner) = 0;
    virtual std::unique_ptr<TControlPeer> CreateControl(TControl& control, TPeerKind kind,
                                                        TFormPeer& parent) = 0;

    // Waits for at least one event and handles what is pending.
    virtual void HandleMessage() = 0;
    // Handles what is pending without waiting.
    virtual void ProcessMessages() = 0;
    // Makes a waiting HandleMessage return (after Terminate, say).
    virtual void WakeUp() = 0;

    virtual void ShowErrorBox(const String& title, const String& text, TFormPeer* owner) = 0;

    // The density the stored layouts (designed at 96) are scaled to, in this backend's pixels.
    // A toolkit that scales by itself answers 96.
    virtual int LayoutPixelsPerInch() const = 0;
    // The screen's real density, for information.
    virtual int ScreenPixelsPerInch() const = 0;
    // The program file's full path.
    virtual String ExeName() const = 0;
    // How the program was asked to show its first window.
    virtual TWindowState StartupWindowState() const { return TWindowState::Normal; }
};

// Made by the backend linked into the program; called once, the first time it is needed.
std::unique_ptr<TWidgetSet> CreateWidgetSet();

TWidgetSet& WidgetSet();

}  // namespace ui
