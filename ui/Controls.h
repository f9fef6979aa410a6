// The base of every control: position, size, text, font, and the native peer behind it.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "PeerEvents.h"
#include "WidgetSet.h"

namespace ui {

class TCustomForm;
class TLabel;
class TWinControl;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent);
    // The form this control sits on (itself for a form).
    TCustomForm* ParentForm();
    // This control as a form or as a label, null when it is none (see AsWinControl).
    virtual TCustomForm* AsForm() { return nullptr; }
    virtual TLabel* AsLabel() { return nullptr; }
    bool SetParentComponent(TComponent* parent) override;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }

    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);

    // Caption and Text are one value, as on the original platform; edits read it live.
    virtual String Text() const;
    virtual void SetText(const String& value);
    String Caption() const { return Text(); }
    void SetCaption(const String& value) { SetText(value); }

    TFontSpec& Font() { return FFont; }
    const TFontSpec& Font() const { return FFont; }
    // Writing any font property makes the control stop following its parent's font.
    TFontSpec& FontForWrite();
    bool ParentFont() const { return FParentFont; }
    // Passes a changed font to the peer and to the children that follow this control's font.
    void FontChanged();
    TColor Color() const { return FColor; }
    // Setting the colour makes the control stop following its parent's.
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }

    TNotifyEvent OnClick;
    // Runs OnClick when assigned.
    virtual void Click();

    // The native control; null until it is made, and always for a form (see FormPeer) and a
    // plain container. Each class that has one owns it, as the kind of peer it makes.
    virtual TControlPeer* Peer() const { return nullptr; }
    // The native control or, for a form, its window: for code that knows its backend (tests).
    virtual TPeer* NativePeer() const { return Peer(); }
    // The native control or, for a form, its window has been made.
    bool HandleAllocated() const { return NativePeer() != nullptr; }

    // Scales position, size and font by m/d (screen density over design density).
    virtual void ChangeScale(int m, int d);

    static const TClassInfo& StaticClass();

protected:
    // Creates the native control and gives it every stored value.
    virtual void CreatePeer(TFormPeer& parentWindow);
    // Frees the native control, if any: the class that owns it resets its pointer, which is
    // empty before the peer's destructor runs, so nothing reaches a peer that is going.
    virtual void DestroyPeer() {}
    virtual void AssignPeerState();
    // Every control on this control's parent has its peer now.
    virtual void PeersReady() {}
    // The bounds changed, or were scaled.
    virtual void BoundsChanged() {}
    // Passes a changed colour to the peer and to the children that follow this control's.
    virtual void ColorChanged();

    String FText;

private:
    friend class TWinControl;
    void InheritFont(const TFontSpec& font);
    void InheritColor(TColor color);

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    bool FParentFont = true;
    bool FParentColor = true;
    TColor FColor = TColor::clBtnFace;
    TFontSpec FFont;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Control(int index) const { return FControls.at(static_cast<std::size_t>(index)); }

    // -1 for controls that Tab does not visit.
    int TabOrder() const;
    void SetTabOrder(int value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);

    bool CanFocus() const;
    void SetFocus();
    bool Focused() const;

    // The focusable children in the order Tab visits them.
    std::vector<TWinControl*> TabList() const;

    void ChangeScale(int m, int d) override;
    TWinControl* AsWinControl() override { return this; }

    // Keys this control handles itself when it has the focus; the toolkit then does nothing.
    virtual bool HandlesKey(TKey key) const;
    virtual void KeyDown(TKey key);
    // This control received the focus.
    virtual void DoEnter(TFocusReason reason);

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;
    void AssignPeerState() override;
    void CreateChildPeers(TFormPeer& window);
    void UpdateTabOrderOfPeers();

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabOrder;  // children that take part in the tab order
    bool FTabStop = false;
};

// What a control needs of the top-level window it sits on; TForm is the one there is. A form
// has a window (FormPeer), not a control peer: its caption, client size and enabled state go
// to the window, and its visibility is the window's Show and Hide.
class TCustomForm : public TWinControl {
public:
    using TWinControl::TWinControl;

    // The window behind the form; null until it is made.
    TFormPeer* FormPeer() const { return FPeer.get(); }
    TPeer* NativePeer() const override { return FPeer.get(); }

    void SetText(const String& value) override;
    void SetEnabled(bool value) override;
    TCustomForm* AsForm() override { return this; }

    // The control that is to have the focus on this form.
    virtual void SetActiveControl(TWinControl* control) = 0;
    // A control of this form got the focus; true when it is another than the last one.
    virtual bool FocusChanged(TWinControl* control) = 0;
    // A control left the form: the form forgets it.
    virtual void ControlRemoved(TControl* control) = 0;

protected:
    void SetFormPeer(std::unique_ptr<TFormPeer> peer) { FPeer = std::move(peer); }
    void DestroyPeer() override { FPeer.reset(); }
    void AssignPeerState() override;
    void BoundsChanged() override;
    void ColorChanged() override;

private:
    std::unique_ptr<TFormPeer> FPeer;
};

// Layout property writers shared by the control classes.
namespace LayoutProps {
std::vector<TPropertyInfo> Control();
std::vector<TPropertyInfo> WinControl();
// A colour by its name, for the classes that take only some of them.
TColor Color(const TLayoutValue& value);
}  // namespace LayoutProps

int MulDiv(int value, int m, int d);

}  // namespace ui
