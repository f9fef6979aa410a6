// The page's elements behind the core's forms and controls.
#pragma once

#include <vector>

#include "ui/WidgetSet.h"
#include "ui/web/WebWidgetSet.h"

namespace ui {
class TControl;
class TForm;
class TWinControl;

namespace web {
class WebFormPeer;
}

// The page's element behind a peer of this backend, which every peer gives through Holder();
// found from a queued event by the element's number.
class TPeerHolder {
public:
    TPeerHolder(TControl& control, int id);
    virtual ~TPeerHolder();
    TPeerHolder(const TPeerHolder&) = delete;
    TPeerHolder& operator=(const TPeerHolder&) = delete;

    int Id() const { return FId; }
    TControl& Control() const { return FControl; }
    // The control as the core's focus and key events want it; null for labels and forms.
    TWinControl* WinControl() const;
    // This element as a window, null for a control.
    virtual web::WebFormPeer* AsFormPeer() { return nullptr; }

protected:
    // What a window and a control take the same way.
    void SetElementText(const String& text);
    void SetElementFont(const TFontSpec& font);
    // `own`: the element shows `color` instead of its kind's.
    void SetElementColor(TColor color, bool own);
    void SetElementEnabled(bool enabled);

    TControl& FControl;
    int FId;

private:
    int FShownColor = -1;  // what pd_set_color was given last
};

}  // namespace ui

namespace ui::web {

// A window inside the page: a dialog element with a title bar and a client area.
class WebFormPeer : public TFormPeer, public TPeerHolder {
public:
    WebFormPeer(TForm& form, WebFormPeer* owner);

    TPeerHolder& Holder() override { return *this; }
    WebFormPeer* AsFormPeer() override { return this; }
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

    TForm& Form() const;
    bool Shown() const { return FShown; }
    // Tab or Shift+Tab in this window: the next control in tab order that can take the
    // focus, wrapping round, as a dialog manager does.
    void MoveFocus(bool backwards);

private:
    std::vector<int> FTabOrder;
    bool FShown = false;
};

// A control on a form, made as the page makes that kind of control, and what every control's
// peer does the same way.
template <typename Interface>
class WebControlPeer : public Interface, public TPeerHolder {
public:
    WebControlPeer(TControl& control, WebFormPeer& parent, TWebControl kind);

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

protected:
    // The control shows `color` rather than its kind's background: here an edit's, a field.
    virtual bool OwnBackground(TColor color) const { return color != TColor::clWindow; }
};

class WebLabelPeer : public WebControlPeer<TControlPeer> {
public:
    WebLabelPeer(TControl& control, WebFormPeer& parent);

protected:
    bool OwnBackground(TColor color) const override;
};

class WebEditPeer : public WebControlPeer<TEditPeer> {
public:
    WebEditPeer(TWinControl& control, WebFormPeer& parent);
    void SelectAll() override;
    void SetLabelledBy(TControlPeer& label) override;
};

class WebButtonPeer : public WebControlPeer<TControlPeer> {
public:
    WebButtonPeer(TWinControl& control, WebFormPeer& parent);

protected:
    // Drawn in the system's button colours.
    bool OwnBackground(TColor /*color*/) const override { return false; }
};

class WebMemoPeer : public WebControlPeer<TControlPeer> {
public:
    WebMemoPeer(TWinControl& control, WebFormPeer& parent);
};

// The window of a form: the core holds only form windows that CreateForm made, all of this
// class.
inline WebFormPeer& FormOf(TFormPeer& peer)
{
    return static_cast<WebFormPeer&>(peer);
}

}  // namespace ui::web
