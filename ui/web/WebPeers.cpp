#include "ui/web/WebPeers.h"

#include <algorithm>

#include "ui/Forms.h"
#include "ui/web/WebString.h"
#include "ui/web/WebWidgetSet.h"

namespace ui::web {

namespace {

// The keys that the control handles itself: the page keeps them from the browser (a focused
// button's Enter would click it natively too) and queues them for the core.
void HandleKeys(TControl& control, int id)
{
    const TWinControl* win = control.AsWinControl();
    if (win == nullptr)
        return;
    for (int key = 0; key <= static_cast<int>(TKey::Other); ++key)
        if (win->HandlesKey(static_cast<TKey>(key)))
            pd_handle_key(id, key);
}

}  // namespace

}  // namespace ui::web

// --- The holder

namespace ui {

using web::ToWeb;
using web::TWebText;
using web::WebWidgetSet;

TPeerHolder::TPeerHolder(TControl& control, int id) : FControl(control), FId(id)
{
    WebWidgetSet::Instance().Register(FId, this);
}

TPeerHolder::~TPeerHolder()
{
    WebWidgetSet::Instance().Unregister(FId);
    pd_destroy(FId);
}

TWinControl* TPeerHolder::WinControl() const
{
    return FControl.AsForm() != nullptr ? nullptr : FControl.AsWinControl();
}

void TPeerHolder::SetElementText(const String& text)
{
    const TWebText web = ToWeb(text);
    pd_set_text(FId, web.Units, web.Length);
}

void TPeerHolder::SetElementFont(const TFontSpec& font)
{
    const TWebText name = ToWeb(font.Name);
    pd_set_font(FId, name.Units, name.Length, font.Height, font.Styles,
                static_cast<int>(font.Color));
}

void TPeerHolder::SetElementColor(TColor color, bool own)
{
    const int shown = own ? static_cast<int>(color) : -1;
    if (shown == FShownColor)
        return;
    FShownColor = shown;
    pd_set_color(FId, shown);
}

void TPeerHolder::SetElementEnabled(bool enabled)
{
    pd_set_enabled(FId, enabled ? 1 : 0);
}

}  // namespace ui

namespace ui::web {

// --- The common operations of the controls' peers

template <typename Interface>
WebControlPeer<Interface>::WebControlPeer(TControl& control, WebFormPeer& parent, TWebControl kind)
    : TPeerHolder(control, pd_create_control(parent.Id(), static_cast<int>(kind)))
{
    HandleKeys(control, FId);
}

template <typename Interface>
void WebControlPeer<Interface>::SetBounds(int left, int top, int width, int height)
{
    pd_set_bounds(FId, left, top, width, height);
}

template <typename Interface>
void WebControlPeer<Interface>::SetText(const String& text)
{
    SetElementText(text);
}

template <typename Interface>
String WebControlPeer<Interface>::Text() const
{
    return FromWeb([this](char16_t* out, int capacity) { return pd_text(FId, out, capacity); });
}

template <typename Interface>
void WebControlPeer<Interface>::SetFont(const TFontSpec& font)
{
    SetElementFont(font);
}

template <typename Interface>
void WebControlPeer<Interface>::SetColor(TColor color)
{
    SetElementColor(color, OwnBackground(color));
}

template <typename Interface>
void WebControlPeer<Interface>::SetVisible(bool visible)
{
    pd_set_visible(FId, visible ? 1 : 0);
}

template <typename Interface>
void WebControlPeer<Interface>::SetEnabled(bool enabled)
{
    SetElementEnabled(enabled);
}

template <typename Interface>
void WebControlPeer<Interface>::SetTabStop(bool tabStop)
{
    pd_set_tab_stop(FId, tabStop ? 1 : 0);
}

template <typename Interface>
void WebControlPeer<Interface>::SetFocus()
{
    WebWidgetSet::Instance().Focus(FId);
}

template <typename Interface>
bool WebControlPeer<Interface>::Focused() const
{
    return pd_focused(FId) != 0;
}

template <typename Interface>
TSize WebControlPeer<Interface>::PreferredSize() const
{
    int size[2] = {0, 0};
    pd_preferred_size(FId, size);
    return {size[0], size[1]};
}

template class WebControlPeer<TControlPeer>;
template class WebControlPeer<TEditPeer>;

// --- WebFormPeer

WebFormPeer::WebFormPeer(TForm& form, WebFormPeer* owner)
    : TPeerHolder(form, pd_create_form(owner != nullptr ? owner->Id() : 0))
{
    // The font that the client area's controls follow.
    SetElementFont(form.Font());
}

void WebFormPeer::SetCaption(const String& caption)
{
    SetElementText(caption);
}

void WebFormPeer::SetClientSize(int width, int height)
{
    pd_set_bounds(FId, 0, 0, width, height);
}

void WebFormPeer::SetColor(TColor color)
{
    SetElementColor(color, color != TColor::clBtnFace);
}

void WebFormPeer::SetEnabled(bool enabled)
{
    SetElementEnabled(enabled);
}

TForm& WebFormPeer::Form() const
{
    return static_cast<TForm&>(FControl);
}

void WebFormPeer::Show(TWindowState state)
{
    pd_show(FId, 1);
    FShown = true;
    // A page has no minimised windows; the window shows without taking the activation.
    if (state != TWindowState::Minimized)
        Activate();
}

void WebFormPeer::Hide()
{
    pd_show(FId, 0);
    FShown = false;
    WebWidgetSet& widgetSet = WebWidgetSet::Instance();
    if (widgetSet.ActiveForm() == this)
        widgetSet.SetActiveForm(nullptr);
}

void WebFormPeer::Activate()
{
    if (!FShown)
        return;
    WebWidgetSet::Instance().SetActiveForm(this);
    pd_activate(FId);
    // Reported from the loop, as a window system reports the activation it has made.
    pd_queue(static_cast<int>(TWebEvent::Activated), FId, 0, 0);
}

bool WebFormPeer::Active() const
{
    return FShown && WebWidgetSet::Instance().ActiveForm() == this;
}

void WebFormPeer::BeginModal(const std::vector<TFormPeer*>& others)
{
    // inert: the other windows take no click, no key and no focus, and assistive technology
    // leaves them out, as it does a disabled window.
    for (TFormPeer* other : others)
        pd_set_inert(other->Holder().Id(), 1);
    pd_set_modal(FId, 1);
    Show(TWindowState::Normal);
}

void WebFormPeer::EndModal(const std::vector<TFormPeer*>& others)
{
    // Out of the page first, the focus with it, and only then the others' inert changed: the
    // browser then works out the styles of the page once, when the focus moves on, and not
    // also for taking the focus away from a window it has to restyle.
    Hide();
    pd_set_modal(FId, 0);
    for (TFormPeer* other : others)
        pd_set_inert(other->Holder().Id(), 0);
}

void WebFormPeer::SetTabOrder(const std::vector<TControlPeer*>& order)
{
    FTabOrder.clear();
    for (TControlPeer* peer : order)
        FTabOrder.push_back(peer->Holder().Id());
}

void WebFormPeer::MoveFocus(bool backwards)
{
    const int count = static_cast<int>(FTabOrder.size());
    if (count == 0)
        return;
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (pd_focused(FTabOrder[static_cast<std::size_t>(i)]) != 0)
            current = i;
    for (int step = 1; step <= count; ++step) {
        int next = 0;
        if (current < 0)
            next = backwards ? count - step : step - 1;
        else
            next = ((current + (backwards ? -step : step)) % count + count) % count;
        const int id = FTabOrder[static_cast<std::size_t>(next)];
        if (pd_can_tab(id) != 0) {
            WebWidgetSet::Instance().Focus(id);
            return;
        }
    }
}

// --- The controls

WebLabelPeer::WebLabelPeer(TControl& control, WebFormPeer& parent)
    : WebControlPeer(control, parent, TWebControl::Label)
{
}

// A label shows its window's background through it unless it has its own.
bool WebLabelPeer::OwnBackground(TColor /*color*/) const
{
    return !FControl.ParentColor();
}

WebEditPeer::WebEditPeer(TWinControl& control, WebFormPeer& parent)
    : WebControlPeer(control, parent, TWebControl::Edit)
{
}

void WebEditPeer::SelectAll()
{
    pd_select_all(FId);
}

// aria-labelledby: the label's text is the edit's accessible name.
void WebEditPeer::SetLabelledBy(TControlPeer& label)
{
    pd_set_labelled_by(FId, label.Holder().Id());
}

WebButtonPeer::WebButtonPeer(TWinControl& control, WebFormPeer& parent)
    : WebControlPeer(control, parent, TWebControl::Button)
{
}

WebMemoPeer::WebMemoPeer(TWinControl& control, WebFormPeer& parent)
    : WebControlPeer(control, parent, TWebControl::Memo)
{
}

}  // namespace ui::web
