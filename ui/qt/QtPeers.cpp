#include "ui/qt/QtPeers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>

#include <typeinfo>

#include "ui/Forms.h"
#include "ui/PeerEvents.h"
#include "ui/qt/QtDisplay.h"
#include "ui/qt/QtLabelMeasure.h"
#include "ui/qt/QtString.h"

namespace ui::qt {

namespace {

TKey KeyOf(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return TKey::Enter;
    case Qt::Key_Escape: return TKey::Escape;
    case Qt::Key_Space: return TKey::Space;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return TKey::Tab;
    default: return TKey::Other;
    }
}

// A control's widget: its focus and keys go to the core first, which may keep a key from the
// widget. A subclass rather than an event filter, so that the widget's other events reach it
// as in any Qt program, without passing a filter first.
template <typename Widget>
class QtInputWidget : public Widget {
public:
    QtInputWidget(TWinControl& control, QWidget* parent) : Widget(parent), FControl(control) {}

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            PeerEvents::FocusIn(FControl, reason == Qt::MouseFocusReason ? TFocusReason::Mouse
                                                                         : TFocusReason::Other);
        } else if (event->type() == QEvent::KeyPress) {
            if (PeerEvents::KeyDown(FControl, KeyOf(*static_cast<QKeyEvent*>(event))))
                return true;
        }
        return Widget::event(event);
    }

private:
    TWinControl& FControl;
};

// The font as Qt draws it.
QFont MakeQtFont(const TFontSpec& spec)
{
    QFont font(ToQString(spec.Name));
    if (spec.Height < 0) {
        font.setPixelSize(-spec.Height);
    } else if (spec.Height > 0) {
        // A positive height is the whole cell; find the character size that fills it.
        font.setPixelSize(spec.Height);
        const int cell = QFontMetrics(font).height();
        if (cell > 0)
            font.setPixelSize(std::max(1, spec.Height * spec.Height / cell));
    }
    font.setBold((spec.Styles & static_cast<int>(TFontStyle::Bold)) != 0);
    font.setItalic((spec.Styles & static_cast<int>(TFontStyle::Italic)) != 0);
    font.setUnderline((spec.Styles & static_cast<int>(TFontStyle::Underline)) != 0);
    font.setStrikeOut((spec.Styles & static_cast<int>(TFontStyle::StrikeOut)) != 0);
    return font;
}

// The same, kept for the next ask: a form and each of its controls ask for one font in turn.
// Made once and never freed, so that no font outlives the application at exit.
QFont QtFont(const TFontSpec& spec)
{
    struct TLast {
        TFontSpec Spec;
        QFont Font;
    };
    static auto* last = new TLast{spec, MakeQtFont(spec)};
    if (spec.Name != last->Spec.Name || spec.Height != last->Spec.Height ||
        spec.Styles != last->Spec.Styles) {
        last->Spec = spec;
        last->Font = MakeQtFont(spec);
    }
    return last->Font;
}

// A named system colour as Qt's palette has it: the roles that Qt's own Windows theme fills
// from the same system colours.
QColor SystemColor(TColor color)
{
    const QPalette palette = QGuiApplication::palette();
    switch (color) {
    case TColor::clBtnFace: return palette.color(QPalette::Window);
    case TColor::clWindow: return palette.color(QPalette::Base);
    case TColor::clWindowText: return palette.color(QPalette::WindowText);
    case TColor::clBtnText: return palette.color(QPalette::ButtonText);
    case TColor::clGrayText: return palette.color(QPalette::Disabled, QPalette::Text);
    case TColor::clHighlight: return palette.color(QPalette::Highlight);
    case TColor::clHighlightText: return palette.color(QPalette::HighlightedText);
    }
    return palette.color(QPalette::WindowText);
}

// Gives the role a colour of its own while enabled; disabled, the widget keeps the system's.
void SetRole(QPalette& palette, QPalette::ColorRole role, TColor color)
{
    const QColor value = SystemColor(color);
    palette.setColor(QPalette::Active, role, value);
    palette.setColor(QPalette::Inactive, role, value);
}

// The role's colour differs from the one the system gives it.
bool Differs(QPalette::ColorRole role, TColor color)
{
    return SystemColor(color) != QGuiApplication::palette().color(role);
}

// A palette with no role of its own leaves the widget following its parent's, at no cost.
void ApplyPalette(QWidget& widget, const QPalette& palette)
{
    if (palette.resolveMask() == 0 && !widget.testAttribute(Qt::WA_SetPalette))
        return;
    widget.setPalette(palette);
}

// A screen reader tells windows from panes by their role: Qt gives a plain top-level widget
// the role of a filler, so the form's window says what it is, as QMainWindow and QDialog do:
// the main form a frame, an owned form a dialog. Both are named by their caption.
QAccessibleInterface* FormWindowAccessible(const QString& className, QObject* object)
{
    // Qt asks each factory for every object it makes an interface for; the form's window,
    // with no meta-object of its own, is the one that says it is a plain QWidget.
    if (className != QLatin1String("QWidget"))
        return nullptr;
    if (object == nullptr || typeid(*object) != typeid(QtFormWindow))
        return nullptr;
    auto* window = static_cast<QtFormWindow*>(object);
    return new QAccessibleWidget(
        window, window->parentWidget() != nullptr ? QAccessible::Dialog : QAccessible::Window);
}

}  // namespace

// --- QtFormWindow

// An owned window is a dialog to Qt: only then does it tell the window manager the owner
// (WM_TRANSIENT_FOR), which keeps it in front of that window.
QtFormWindow::QtFormWindow(TForm& form, QWidget* owner)
    : QWidget(owner, (owner != nullptr ? Qt::Dialog : Qt::Window) | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint),
      FForm(form)
{
    // Before any window is asked for its interface; Qt keeps factories for the process.
    static const bool accessibleFactory =
        (QAccessible::installFactory(&FormWindowAccessible), true);
    (void)accessibleFactory;
}

void QtFormWindow::closeEvent(QCloseEvent* event)
{
    // The window system only asks; whether and how the form closes is the core's decision.
    event->ignore();
    PeerEvents::CloseRequest(FForm);
}

void QtFormWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        PeerEvents::Activated(FForm);
}

}  // namespace ui::qt

// --- The holder and the common operations of the controls' peers

ui::TPeerHolder::TPeerHolder(TControl& control, QWidget* widget)
    : FControl(control), FWidget(widget)
{
}

ui::TPeerHolder::~TPeerHolder()
{
    delete FWidget.data();
}

namespace ui::qt {

template <typename Interface>
void QtPeer<Interface>::SetBounds(int left, int top, int width, int height)
{
    FWidget->setGeometry(left, top, width, height);
}

template <typename Interface>
void QtPeer<Interface>::SetFont(const TFontSpec& spec)
{
    if (spec.Color != FTextColor) {
        FTextColor = spec.Color;
        ShowColors();
    }
    const QFont font = QtFont(spec);
    // A control that follows its window's font takes it the way Qt passes fonts down, with
    // no font of its own to resolve. The window has the form's font from when it was made.
    const QWidget* parent = FWidget->parentWidget();
    if (FControl.ParentFont() && parent != nullptr && font == parent->font()) {
        if (FWidget->testAttribute(Qt::WA_SetFont))
            FWidget->setFont(QFont());  // back to inheriting
        return;
    }
    FWidget->setFont(font);
}

template <typename Interface>
void QtPeer<Interface>::SetColor(TColor color)
{
    FColor = color;
    ShowColors();
}

template <typename Interface>
void QtPeer<Interface>::ShowColors()
{
    QPalette palette;
    if (Differs(QPalette::Base, FColor))
        SetRole(palette, QPalette::Base, FColor);
    if (Differs(QPalette::Text, FTextColor))
        SetRole(palette, QPalette::Text, FTextColor);
    ApplyPalette(*FWidget, palette);
}

template <typename Interface>
void QtPeer<Interface>::SetVisible(bool visible)
{
    FWidget->setVisible(visible);
}

template <typename Interface>
void QtPeer<Interface>::SetEnabled(bool enabled)
{
    FWidget->setEnabled(enabled);
}

template <typename Interface>
void QtPeer<Interface>::SetTabStop(bool tabStop)
{
    FWidget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

template <typename Interface>
void QtPeer<Interface>::SetFocus()
{
    FWidget->setFocus(Qt::OtherFocusReason);
}

template <typename Interface>
bool QtPeer<Interface>::Focused() const
{
    return FWidget->hasFocus();
}

template <typename Interface>
TSize QtPeer<Interface>::PreferredSize() const
{
    const QSize size = FWidget->sizeHint();
    return {size.width(), size.height()};
}

template class QtPeer<TControlPeer>;
template class QtPeer<TEditPeer>;

// --- QtFormPeer

QtFormPeer::QtFormPeer(TForm& form, QtFormPeer* owner)
    : TPeerHolder(form, new QtFormWindow(form, owner != nullptr ? owner->Widget() : nullptr)),
      FColor(form.Color()),
      FTextColor(form.Font().Color)
{
    FWidget->setAttribute(Qt::WA_DeleteOnClose, false);
    // Any size from 1x1 up; without a minimum the window manager takes the base size that
    // SetClientSize gives for one.
    FWidget->setMinimumSize(1, 1);
    // The font that the controls follow (QtPeer::SetFont), and its colour.
    FWidget->setFont(QtFont(form.Font()));
    ShowColors();
}

void QtFormPeer::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    ShowColors();
}

// The window's background and its text's colour: the labels on it follow both, as children
// follow their window's palette in Qt.
void QtFormPeer::ShowColors()
{
    QPalette palette;
    if (Differs(QPalette::Window, FColor))
        SetRole(palette, QPalette::Window, FColor);
    if (Differs(QPalette::WindowText, FTextColor))
        SetRole(palette, QPalette::WindowText, FTextColor);
    ApplyPalette(*FWidget, palette);
}

QtFormWindow* QtFormPeer::Window() const
{
    return static_cast<QtFormWindow*>(FWidget.data());
}

// The native window is made once the form has its title and size (see SetClientSize), or at
// the latest right before the first show, so that neither costs a request of its own. Not with
// winId(): that marks the window native, and Qt then makes every control of its owner a native
// window as well.
void QtFormPeer::CreateWindow()
{
    if (FWidget->testAttribute(Qt::WA_WState_Created))
        return;
    Window()->CreateWindow();
    // Qt hands the base size (see SetClientSize) only to a window that exists.
    QWindow* window = FWidget->windowHandle();
    if (window != nullptr && OnX11())
        window->setBaseSize(FWidget->baseSize());
    // An owned window has no taskbar entry of its own. Qt keeps the states it finds on the
    // window when it maps it, so the hint is set once, when the window is made.
    if (FWidget->parentWidget() != nullptr)
        MarkSkipTaskbar(*FWidget);
}

void QtFormPeer::SetClientSize(int width, int height)
{
    // At a fractional scale Qt asks the window manager for sizes in steps of whole device
    // pixels counted from its own base size (1.5 gives steps of 2 from -2: 278 would become
    // 416, not 417). Counted from the client size, that size is one of the steps. That is the
    // X11 window manager's way of sizing; elsewhere a base size means nothing.
    if (OnX11())
        FWidget->setBaseSize(width, height);
    FWidget->resize(width, height);
    // The core gives a new form its title and size before its controls; the window is made
    // then. Made once the controls are there, it took another window-sized buffer at the
    // first paint (0.45 MiB for the main form).
    CreateWindow();
}

void QtFormPeer::SetCaption(const String& caption)
{
    FWidget->setWindowTitle(ToQString(caption));
}

void QtFormPeer::SetEnabled(bool enabled)
{
    FWidget->setEnabled(enabled);
}

void QtFormPeer::Show(TWindowState state)
{
    CreateWindow();
    const bool wasVisible = FWidget->isVisible();
    switch (state) {
    case TWindowState::Maximized: FWidget->showMaximized(); break;
    case TWindowState::Minimized:
        FWidget->setAttribute(Qt::WA_ShowWithoutActivating, true);
        FWidget->showMinimized();
        FWidget->setAttribute(Qt::WA_ShowWithoutActivating, false);
        return;
    case TWindowState::Normal: FWidget->show(); break;
    }
    // A window that has just been mapped is on top already; raising it again costs the window
    // manager a restack.
    if (wasVisible)
        FWidget->raise();
    FWidget->activateWindow();
}

void QtFormPeer::Hide()
{
    FWidget->hide();
}

// The activation goes back to the window that had it before a modal window came over it:
// with that one gone it is in front again, and a window manager raises what it activates.
// Raising it as well would cost the window manager a restack.
void QtFormPeer::Activate()
{
    FWidget->activateWindow();
}

bool QtFormPeer::Active() const
{
    return FWidget->isActiveWindow();
}

void QtFormPeer::BeginModal(const std::vector<TFormPeer*>& /*others*/)
{
    // Qt blocks input to every other window of the program while this one is application modal.
    FWidget->setWindowModality(Qt::ApplicationModal);
    CreateWindow();
    FWidget->show();
    FWidget->activateWindow();  // just mapped, so on top already (see Show)
}

void QtFormPeer::EndModal(const std::vector<TFormPeer*>& /*others*/)
{
    FWidget->hide();
    FWidget->setWindowModality(Qt::NonModal);
}

void QtFormPeer::SetTabOrder(const std::vector<TControlPeer*>& order)
{
    QWidget* previous = nullptr;
    for (TControlPeer* peer : order) {
        QWidget* widget = peer->Holder().Widget();
        if (widget == nullptr)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// --- Controls

QLabel* QtLabelPeer::Label() const
{
    return static_cast<QLabel*>(Widget());
}

QtLabelPeer::QtLabelPeer(TControl& control, QWidget* parent) : QtPeer(control, new QLabel(parent))
{
    Label()->setTextFormat(Qt::PlainText);  // a caption is text, never markup
    Label()->setContentsMargins(0, 0, 0, 0);
}

void QtLabelPeer::SetText(const String& text)
{
    Label()->setText(ToQString(text));
}

String QtLabelPeer::Text() const
{
    return FromQString(Label()->text());
}

// A label shows its window's background and text colour unless it has its own.
void QtLabelPeer::ShowColors()
{
    QPalette palette;
    const bool ownBackground = !FControl.ParentColor();
    if (ownBackground)
        SetRole(palette, QPalette::Window, FColor);
    if (!FControl.ParentFont())
        SetRole(palette, QPalette::WindowText, FTextColor);
    if (ownBackground != Label()->autoFillBackground())
        Label()->setAutoFillBackground(ownBackground);
    ApplyPalette(*Label(), palette);
}

TSize QtLabelPeer::PreferredSize() const
{
    const QSize size = MeasuredSizeHint(*Label());
    return {size.width(), size.height()};
}

QLineEdit* QtEditPeer::Edit() const
{
    return static_cast<QLineEdit*>(Widget());
}

QtEditPeer::QtEditPeer(TWinControl& control, QWidget* parent)
    : QtPeer(control, new QtInputWidget<QLineEdit>(control, parent))
{
    // No length limit. Set while the edit is still empty: Qt sets the whole text again when
    // the limit changes.
    Edit()->setMaxLength(std::numeric_limits<int>::max());
}

void QtEditPeer::SetText(const String& text)
{
    Edit()->setText(ToQString(text));
}

String QtEditPeer::Text() const
{
    return FromQString(Edit()->text());
}

void QtEditPeer::SelectAll()
{
    Edit()->selectAll();
}

// The label names the edit for assistive technology (AT-SPI's "labelled by"), as a buddy
// does in any Qt dialog.
void QtEditPeer::SetLabelledBy(TControlPeer& label)
{
    if (auto* widget = qobject_cast<QLabel*>(label.Holder().Widget()))
        widget->setBuddy(FWidget);
}

QPushButton* QtButtonPeer::Button() const
{
    return static_cast<QPushButton*>(Widget());
}

QtButtonPeer::QtButtonPeer(TWinControl& control, QWidget* parent)
    : QtPeer(control, new QtInputWidget<QPushButton>(control, parent))
{
    // Never a default button: Enter is the core's (TButton, TEdit).
    Button()->setAutoDefault(false);
    Button()->setDefault(false);
    QObject::connect(Button(), &QPushButton::clicked, [&control] { PeerEvents::Click(control); });
}

void QtButtonPeer::SetText(const String& text)
{
    Button()->setText(ToQString(text));
}

String QtButtonPeer::Text() const
{
    return FromQString(Button()->text());
}

QPlainTextEdit* QtMemoPeer::Memo() const
{
    return static_cast<QPlainTextEdit*>(Widget());
}

QtMemoPeer::QtMemoPeer(TWinControl& control, QWidget* parent)
    : QtPeer(control, new QtInputWidget<QPlainTextEdit>(control, parent))
{
    Memo()->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo()->setTabChangesFocus(true);  // Tab moves on; Enter still breaks the line
}

void QtMemoPeer::SetText(const String& text)
{
    Memo()->setPlainText(ToQString(text));
}

String QtMemoPeer::Text() const
{
    return FromQString(Memo()->toPlainText());
}

}  // namespace ui::qt
