#include "Controls.h"

#include <algorithm>

#include "Exceptions.h"
#include "LayoutReader.h"

namespace ui {

int MulDiv(int value, int m, int d)
{
    const long long product = static_cast<long long>(value) * m;
    // Rounds half away from zero, so scaling is symmetric around 0.
    const long long half = d / 2;
    return static_cast<int>(product >= 0 ? (product + half) / d : (product - half) / d);
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl()
{
    // A class with a peer has freed it already, in its own destructor.
    if (FParent != nullptr)
        FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
    if (FParent != nullptr)
        FParent->RemoveControl(this);
    DestroyPeer();
    FParent = parent;
    if (FParent == nullptr)
        return;
    FParent->InsertControl(this);
    if (FParentFont)
        InheritFont(FParent->Font());
    if (FParentColor)
        InheritColor(FParent->Color());
    if (TCustomForm* form = ParentForm(); form != nullptr && form->HandleAllocated()) {
        CreatePeer(*form->FormPeer());
        PeersReady();
    }
}

bool TControl::SetParentComponent(TComponent* parent)
{
    TWinControl* control = parent != nullptr ? parent->AsWinControl() : nullptr;
    if (control == nullptr)
        return false;
    SetParent(control);
    return true;
}

TCustomForm* TControl::ParentForm()
{
    TControl* control = this;
    while (control->FParent != nullptr)
        control = control->FParent;
    return control->AsForm();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    FLeft = left;
    FTop = top;
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    if (TControlPeer* peer = Peer())
        peer->SetBounds(FLeft, FTop, FWidth, FHeight);
    BoundsChanged();
}

void TControl::SetVisible(bool value)
{
    FVisible = value;
    if (TControlPeer* peer = Peer())
        peer->SetVisible(value);
}

void TControl::SetEnabled(bool value)
{
    FEnabled = value;
    if (TControlPeer* peer = Peer())
        peer->SetEnabled(value);
}

String TControl::Text() const
{
    return FText;
}

void TControl::SetText(const String& value)
{
    FText = value;
    if (TControlPeer* peer = Peer())
        peer->SetText(value);
}

TFontSpec& TControl::FontForWrite()
{
    FParentFont = false;
    return FFont;
}

void TControl::FontChanged()
{
    // A form's window took the font when it was made; its controls get theirs each.
    if (TControlPeer* peer = Peer())
        peer->SetFont(FFont);
    if (TWinControl* self = AsWinControl())
        for (TControl* child : self->FControls)
            if (child->FParentFont)
                child->InheritFont(FFont);
}

void TControl::InheritFont(const TFontSpec& font)
{
    FFont = font;
    FontChanged();
}

void TControl::SetColor(TColor value)
{
    FParentColor = false;
    FColor = value;
    ColorChanged();
}

void TControl::ColorChanged()
{
    if (TControlPeer* peer = Peer())
        peer->SetColor(FColor);
    if (TWinControl* self = AsWinControl())
        for (TControl* child : self->FControls)
            if (child->FParentColor)
                child->InheritColor(FColor);
}

void TControl::InheritColor(TColor color)
{
    FColor = color;
    ColorChanged();
}

void TControl::Click()
{
    if (OnClick.Assigned())
        OnClick(this);
}

void TControl::ChangeScale(int m, int d)
{
    FLeft = MulDiv(FLeft, m, d);
    FTop = MulDiv(FTop, m, d);
    FWidth = MulDiv(FWidth, m, d);
    FHeight = MulDiv(FHeight, m, d);
    if (!FParentFont)
        FFont.Height = MulDiv(FFont.Height, m, d);
    else if (FParent != nullptr)
        FFont = FParent->Font();
    if (TControlPeer* peer = Peer()) {
        peer->SetBounds(FLeft, FTop, FWidth, FHeight);
        peer->SetFont(FFont);
    }
    BoundsChanged();
}

void TControl::CreatePeer(TFormPeer& /*parentWindow*/) {}

void TControl::AssignPeerState()
{
    TControlPeer& peer = *Peer();
    peer.SetFont(FFont);
    peer.SetColor(FColor);
    peer.SetText(FText);
    peer.SetBounds(FLeft, FTop, FWidth, FHeight);
    peer.SetEnabled(FEnabled);
    peer.SetVisible(FVisible);
}

const TClassInfo& TControl::StaticClass()
{
    static const TClassInfo info("TControl", &TComponent::StaticClass(), LayoutProps::Control());
    return info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // Children go first, while this control is still whole.
    while (!FControls.empty())
        delete FControls.back();
}

void TWinControl::InsertControl(TControl* control)
{
    FControls.push_back(control);
    if (TWinControl* win = control->AsWinControl())
        FTabOrder.push_back(win);
}

void TWinControl::RemoveControl(TControl* control)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
    FTabOrder.erase(std::remove(FTabOrder.begin(), FTabOrder.end(), control), FTabOrder.end());
    control->FParent = nullptr;
    if (TCustomForm* form = ParentForm())
        form->ControlRemoved(control);
    UpdateTabOrderOfPeers();
}

int TWinControl::TabOrder() const
{
    if (Parent() == nullptr)
        return -1;
    const auto& order = Parent()->FTabOrder;
    const auto it = std::find(order.begin(), order.end(), this);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

void TWinControl::SetTabOrder(int value)
{
    if (Parent() == nullptr)
        return;
    auto& order = Parent()->FTabOrder;
    order.erase(std::remove(order.begin(), order.end(), this), order.end());
    const auto position =
        static_cast<std::size_t>(std::clamp<int>(value, 0, static_cast<int>(order.size())));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), this);
    Parent()->UpdateTabOrderOfPeers();
}

void TWinControl::SetTabStop(bool value)
{
    FTabStop = value;
    if (Peer() != nullptr)
        Peer()->SetTabStop(value);
}

bool TWinControl::CanFocus() const
{
    for (const TControl* control = this; control != nullptr; control = control->Parent())
        if (!control->Visible() || !control->Enabled())
            return false;
    return HandleAllocated();
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    TCustomForm* form = ParentForm();
    if (form != this)
        form->SetActiveControl(this);
    else  // a form's focus is its window's activation, which then focuses its active control
        form->FormPeer()->Activate();
}

bool TWinControl::Focused() const
{
    return Peer() != nullptr && Peer()->Focused();
}

std::vector<TWinControl*> TWinControl::TabList() const
{
    std::vector<TWinControl*> list;
    for (TWinControl* control : FTabOrder)
        if (control->TabStop())
            list.push_back(control);
    return list;
}

void TWinControl::ChangeScale(int m, int d)
{
    TControl::ChangeScale(m, d);
    for (TControl* child : FControls)
        child->ChangeScale(m, d);
}

bool TWinControl::HandlesKey(TKey /*key*/) const
{
    return false;
}

void TWinControl::KeyDown(TKey /*key*/) {}

void TWinControl::DoEnter(TFocusReason /*reason*/) {}

void TWinControl::AssignPeerState()
{
    TControl::AssignPeerState();
    Peer()->SetTabStop(FTabStop);
}

void TWinControl::CreatePeer(TFormPeer& window)
{
    CreateChildPeers(window);
}

void TWinControl::CreateChildPeers(TFormPeer& window)
{
    for (TControl* child : FControls)
        if (!child->HandleAllocated())
            child->CreatePeer(window);
    for (TControl* child : FControls)
        child->PeersReady();
    UpdateTabOrderOfPeers();
}

void TWinControl::UpdateTabOrderOfPeers()
{
    TCustomForm* form = ParentForm();
    if (form == nullptr || !form->HandleAllocated())
        return;
    // The form's peer gets the whole order: children of nested containers follow their parent.
    std::vector<TControlPeer*> peers;
    std::vector<const TWinControl*> pending{form};
    for (std::size_t i = 0; i < pending.size(); ++i)
        for (TWinControl* control : pending[i]->FTabOrder) {
            if (control->Peer() != nullptr)
                peers.push_back(control->Peer());
            pending.push_back(control);
        }
    form->FormPeer()->SetTabOrder(peers);
}

const TClassInfo& TWinControl::StaticClass()
{
    static const TClassInfo info("TWinControl", &TControl::StaticClass(),
                                 LayoutProps::WinControl());
    return info;
}

void TCustomForm::SetText(const String& value)
{
    FText = value;
    if (TFormPeer* window = FormPeer())
        window->SetCaption(value);
}

void TCustomForm::SetEnabled(bool value)
{
    TWinControl::SetEnabled(value);
    if (TFormPeer* window = FormPeer())
        window->SetEnabled(value);
}

void TCustomForm::AssignPeerState()
{
    FPeer->SetCaption(FText);
    FPeer->SetClientSize(Width(), Height());
    FPeer->SetColor(Color());
    FPeer->SetEnabled(Enabled());
}

void TCustomForm::ColorChanged()
{
    if (TFormPeer* window = FormPeer())
        window->SetColor(Color());
    TWinControl::ColorChanged();
}

void TCustomForm::BoundsChanged()
{
    if (TFormPeer* window = FormPeer())
        window->SetClientSize(Width(), Height());
}

namespace LayoutProps {

namespace {
constexpr int kCoordinate = 1 << 20;

TColor ColorByName(const std::string& name)
{
    static const std::pair<const char*, TColor> colors[] = {
        {"clBtnFace", TColor::clBtnFace},
        {"clWindow", TColor::clWindow},
        {"clWindowText", TColor::clWindowText},
        {"clBtnText", TColor::clBtnText},
        {"clGrayText", TColor::clGrayText},
        {"clHighlight", TColor::clHighlight},
        {"clHighlightText", TColor::clHighlightText},
    };
    for (const auto& [colorName, color] : colors)
        if (name == colorName)
            return color;
    throw ELayoutError(u"unknown colour '" + FromUtf8(name) + u"'");
}

int StylesByName(const std::vector<std::string>& names)
{
    static const std::pair<const char*, TFontStyle> styles[] = {
        {"fsBold", TFontStyle::Bold},
        {"fsItalic", TFontStyle::Italic},
        {"fsUnderline", TFontStyle::Underline},
        {"fsStrikeOut", TFontStyle::StrikeOut},
    };
    int bits = 0;
    for (const std::string& name : names) {
        bool found = false;
        for (const auto& [styleName, style] : styles)
            if (name == styleName) {
                bits |= static_cast<int>(style);
                found = true;
            }
        if (!found)
            throw ELayoutError(u"unknown font style '" + FromUtf8(name) + u"'");
    }
    return bits;
}

int CharsetByName(const TLayoutValue& value)
{
    if (value.Kind == TLayoutValue::TKind::Integer)
        return value.AsInteger(0, 255);
    static const std::pair<const char*, int> charsets[] = {
        {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"GB2312_CHARSET", 134}};
    for (const auto& [name, code] : charsets)
        if (value.AsIdentifier() == name)
            return code;
    throw ELayoutError(u"unknown charset '" + FromUtf8(value.AsIdentifier()) + u"'");
}

String FontName(const TLayoutValue& value)
{
    if (value.AsString().empty() || value.AsString().size() > 31)
        throw ELayoutError(u"a font name has 1 to 31 characters");
    return value.AsString();
}

int FontStyles(const TLayoutValue& value)
{
    if (value.Kind != TLayoutValue::TKind::Set)
        throw ELayoutError(u"expected a set in [ ]");
    return StylesByName(value.SetItems);
}

// A font property: writing it makes the control stop following its parent's font.
template <auto Field, auto Read>
void FontProperty(TComponent& target, const TLayoutValue& value, const TLayoutTarget& /*form*/)
{
    auto& control = static_cast<TControl&>(target);
    TFontSpec& font = control.FontForWrite();
    font.*Field = Read(value);
    control.FontChanged();
}
}  // namespace

TColor Color(const TLayoutValue& value)
{
    return ColorByName(value.AsIdentifier());
}

std::vector<TPropertyInfo> Control()
{
    return {
        {"Left", Property<&TControl::SetLeft, Integer<-kCoordinate, kCoordinate>>},
        {"Top", Property<&TControl::SetTop, Integer<-kCoordinate, kCoordinate>>},
        {"Width", Property<&TControl::SetWidth, Integer<0, kCoordinate>>},
        {"Height", Property<&TControl::SetHeight, Integer<0, kCoordinate>>},
        {"Visible", Property<&TControl::SetVisible, &TLayoutValue::AsBoolean>},
        {"Enabled", Property<&TControl::SetEnabled, &TLayoutValue::AsBoolean>},
        {"Color", Property<&TControl::SetColor, Color>},
        {"Font.Charset", FontProperty<&TFontSpec::Charset, CharsetByName>},
        {"Font.Color", FontProperty<&TFontSpec::Color, Color>},
        {"Font.Height", FontProperty<&TFontSpec::Height, Integer<-4096, 4096>>},
        {"Font.Name", FontProperty<&TFontSpec::Name, FontName>},
        {"Font.Style", FontProperty<&TFontSpec::Styles, FontStyles>},
    };
}

std::vector<TPropertyInfo> WinControl()
{
    return {
        {"TabOrder", Property<&TWinControl::SetTabOrder, Integer<0, 32767>>},
        {"TabStop", Property<&TWinControl::SetTabStop, &TLayoutValue::AsBoolean>},
    };
}

}  // namespace LayoutProps

}  // namespace ui
