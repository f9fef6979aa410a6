#include "StdCtrls.h"

#include "Exceptions.h"
#include "LayoutReader.h"

namespace ui {

namespace {

template <typename T>
TComponent* Make(TComponent* owner)
{
    return new T(owner);
}

// The classes register themselves once, before any layout is read.
struct TRegistration {
    TRegistration()
    {
        RegisterLayoutClass(TLabel::StaticClass());
        RegisterLayoutClass(TEdit::StaticClass());
        RegisterLayoutClass(TButton::StaticClass());
        RegisterLayoutClass(TMemo::StaticClass());
    }
};
const TRegistration registration;

// A button is drawn in the system's button colours, as a themed button is on every system:
// a layout may name those, and is refused any other.
void ButtonColor(TComponent& target, const TLayoutValue& value, const TLayoutTarget& /*form*/)
{
    if (LayoutProps::Color(value) != TColor::clBtnFace)
        throw ELayoutError(u"a button is drawn in the system's button face colour (clBtnFace)");
    static_cast<TControl&>(target).SetColor(TColor::clBtnFace);
}

void ButtonFontColor(TComponent& target, const TLayoutValue& value, const TLayoutTarget& /*form*/)
{
    const TColor color = LayoutProps::Color(value);
    if (color != TColor::clBtnText && color != TColor::clWindowText)
        throw ELayoutError(
            u"a button's text is drawn in the system's button text colour (clBtnText)");
    auto& control = static_cast<TControl&>(target);
    control.FontForWrite().Color = color;
    control.FontChanged();
}

String JoinLines(const std::vector<String>& lines)
{
    String text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += lines[i];
    }
    return text;
}

}  // namespace

// --- TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {}

TLabel::~TLabel()
{
    FPeer.reset();  // the pointer empty while the peer goes, so nothing reaches it
}

void TLabel::SetAutoSize(bool value)
{
    FAutoSize = value;
    AdjustSize();
}

void TLabel::SetText(const String& value)
{
    TControl::SetText(value);
    AdjustSize();
}

void TLabel::ChangeScale(int m, int d)
{
    TControl::ChangeScale(m, d);
    AdjustSize();
}

void TLabel::AdjustSize()
{
    if (!FAutoSize || Peer() == nullptr)
        return;
    const TSize size = Peer()->PreferredSize();
    SetBounds(Left(), Top(), size.Width, size.Height);
}

void TLabel::CreatePeer(TFormPeer& parentWindow)
{
    FPeer = WidgetSet().CreateLabel(*this, parentWindow);
    AssignPeerState();
    AdjustSize();
}

const TClassInfo& TLabel::StaticClass()
{
    static const TClassInfo info(
        "TLabel", &TControl::StaticClass(),
        {
            {"Caption", Property<&TLabel::SetCaption, &TLayoutValue::AsString>},
            {"AutoSize", Property<&TLabel::SetAutoSize, &TLayoutValue::AsBoolean>},
        },
        &Make<TLabel>);
    return info;
}

// --- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    SetColor(TColor::clWindow);
}

String TCustomEdit::Text() const
{
    return Peer() != nullptr ? Peer()->Text() : FText;
}

// --- TEdit

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

TEdit::~TEdit()
{
    FPeer.reset();  // the pointer empty while the peer goes, so nothing reaches it
}

void TEdit::SelectAll()
{
    if (FPeer != nullptr)
        FPeer->SelectAll();
}

void TEdit::DoEnter(TFocusReason reason)
{
    if (FAutoSelect && reason != TFocusReason::Mouse)
        SelectAll();
}

TLabel* TEdit::FocusLabel() const
{
    if (Parent() == nullptr)
        return nullptr;
    const auto overlaps = [](int a, int aLength, int b, int bLength) {
        return a < b + bLength && b < a + aLength;
    };
    TLabel* beside = nullptr;
    TLabel* above = nullptr;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TLabel* label = Parent()->Control(i)->AsLabel();
        if (label == nullptr)
            continue;
        const int right = label->Left() + label->Width();
        const int bottom = label->Top() + label->Height();
        if (overlaps(label->Top(), label->Height(), Top(), Height()) && right <= Left()) {
            if (beside == nullptr || right > beside->Left() + beside->Width())
                beside = label;
        } else if (overlaps(label->Left(), label->Width(), Left(), Width()) && bottom <= Top()) {
            if (above == nullptr || bottom > above->Top() + above->Height())
                above = label;
        }
    }
    if (beside != nullptr)
        return beside;
    if (above == nullptr)
        return nullptr;
    // Only when nothing else stands between the label and the edit.
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        const TControl* other = Parent()->Control(i);
        if (other != this && other != above && other->Top() >= above->Top() + above->Height() &&
            other->Top() + other->Height() <= Top() &&
            overlaps(other->Left(), other->Width(), Left(), Width()))
            return nullptr;
    }
    return above;
}

void TEdit::PeersReady()
{
    if (const TLabel* label = FocusLabel();
        FPeer != nullptr && label != nullptr && label->Peer() != nullptr)
        FPeer->SetLabelledBy(*label->Peer());
}

void TEdit::CreatePeer(TFormPeer& parentWindow)
{
    FPeer = WidgetSet().CreateEdit(*this, parentWindow);
    AssignPeerState();
}

void TEdit::DestroyPeer()
{
    KeepText();
    FPeer.reset();
}

const TClassInfo& TEdit::StaticClass()
{
    static const TClassInfo info(
        "TEdit", &TWinControl::StaticClass(),
        {
            {"Text", Property<&TEdit::SetText, &TLayoutValue::AsString>},
            {"AutoSelect", Property<&TEdit::SetAutoSelect, &TLayoutValue::AsBoolean>},
        },
        &Make<TEdit>);
    return info;
}

// --- TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    SetColor(TColor::clBtnFace);
}

TButton::~TButton()
{
    FPeer.reset();  // the pointer empty while the peer goes, so nothing reaches it
}

void TButton::KeyDown(TKey key)
{
    if (key == TKey::Enter)
        Click();
}

void TButton::CreatePeer(TFormPeer& parentWindow)
{
    FPeer = WidgetSet().CreateButton(*this, parentWindow);
    AssignPeerState();
}

const TClassInfo& TButton::StaticClass()
{
    static const TClassInfo info(
        "TButton", &TWinControl::StaticClass(),
        {
            {"Caption", Property<&TButton::SetCaption, &TLayoutValue::AsString>},
            {"Color", ButtonColor},
            {"Font.Color", ButtonFontColor},
            // Only a button reports clicks on every backend.
            {"OnClick", Property<&TButton::OnClick, &TLayoutValue::AsHandler>},
        },
        &Make<TButton>);
    return info;
}

// --- TMemo

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner) {}

TMemo::~TMemo()
{
    FPeer.reset();  // the pointer empty while the peer goes, so nothing reaches it
}

std::vector<String> TMemo::Lines() const
{
    std::vector<String> lines;
    const String text = Text();
    if (text.empty())
        return lines;
    String line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;  // \r\n is one break
        if (text[i] == u'\n' || text[i] == u'\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    lines.push_back(line);
    return lines;
}

void TMemo::SetLines(const std::vector<String>& lines)
{
    SetText(JoinLines(lines));
}

void TMemo::CreatePeer(TFormPeer& parentWindow)
{
    FPeer = WidgetSet().CreateMemo(*this, parentWindow);
    AssignPeerState();
}

void TMemo::DestroyPeer()
{
    KeepText();
    FPeer.reset();
}

const TClassInfo& TMemo::StaticClass()
{
    static const TClassInfo info(
        "TMemo", &TWinControl::StaticClass(),
        {
            {"Lines", Property<&TMemo::SetLines, &TLayoutValue::AsStrings>},
        },
        &Make<TMemo>);
    return info;
}

}  // namespace ui
