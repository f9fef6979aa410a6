// The Qt widgets behind the core's forms and controls.
#pragma once

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "ui/WidgetSet.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui {
class TControl;
class TForm;
class TWinControl;

// The widget behind a peer of this backend, which every peer gives through Holder(): tab order,
// labels and tests reach the widgets that way.
class TPeerHolder {
public:
    TPeerHolder(TControl& control, QWidget* widget);
    TPeerHolder(const TPeerHolder&) = delete;  // one owner per widget
    TPeerHolder& operator=(const TPeerHolder&) = delete;
    virtual ~TPeerHolder();
    QWidget* Widget() const { return FWidget; }
    TControl& Control() const { return FControl; }

protected:
    TControl& FControl;
    QPointer<QWidget> FWidget;  // a parent window may already have taken it down
};

}  // namespace ui

namespace ui::qt {

// The form's window: close requests and activation go to the core, which decides.
class QtFormWindow : public QWidget {
public:
    QtFormWindow(TForm& form, QWidget* owner);
    TForm& Form() const { return FForm; }
    // The native window, made without marking the widget native (see QtFormPeer).
    void CreateWindow() { create(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TForm& FForm;
};

// The form's window: a top-level widget of its own.
class QtFormPeer : public TFormPeer, public TPeerHolder {
public:
    QtFormPeer(TForm& form, QtFormPeer* owner);

    TPeerHolder& Holder() override { return *this; }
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
    QtFormWindow* Window() const;
    void CreateWindow();
    void ShowColors();

    TColor FColor;
    TColor FTextColor;
};

// What every control's peer does the same way, on top of the interface it implements.
template <typename Interface>
class QtPeer : public Interface, public TPeerHolder {
public:
    using TPeerHolder::TPeerHolder;

    TPeerHolder& Holder() override { return *this; }
    void SetBounds(int left, int top, int width, int height) override;
    void SetFont(const TFontSpec& spec) override;
    void SetColor(TColor color) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetTabStop(bool tabStop) override;
    void SetFocus() override;
    bool Focused() const override;
    TSize PreferredSize() const override;

protected:
    // Puts the colours on the widget's palette, in the roles its kind draws with: here those
    // of an edit box, which no window sets for its children.
    virtual void ShowColors();

    TColor FColor = TColor::clWindow;
    TColor FTextColor = TColor::clWindowText;
};

class QtLabelPeer : public QtPeer<TControlPeer> {
public:
    QtLabelPeer(TControl& control, QWidget* parent);
    void SetText(const String& text) override;
    String Text() const override;
    TSize PreferredSize() const override;

protected:
    void ShowColors() override;

private:
    QLabel* Label() const;
};

class QtEditPeer : public QtPeer<TEditPeer> {
public:
    QtEditPeer(TWinControl& control, QWidget* parent);
    void SetText(const String& text) override;
    String Text() const override;
    void SelectAll() override;
    void SetLabelledBy(TControlPeer& label) override;

private:
    QLineEdit* Edit() const;
};

class QtButtonPeer : public QtPeer<TControlPeer> {
public:
    QtButtonPeer(TWinControl& control, QWidget* parent);
    void SetText(const String& text) override;
    String Text() const override;

protected:
    void ShowColors() override {}  // drawn in the system's button colours

private:
    QPushButton* Button() const;
};

class QtMemoPeer : public QtPeer<TControlPeer> {
public:
    QtMemoPeer(TWinControl& control, QWidget* parent);
    void SetText(const String& text) override;
    String Text() const override;

private:
    QPlainTextEdit* Memo() const;
};

// The window of a form: the core holds only form windows that CreateForm made, all of this
// class.
inline QtFormPeer& FormOf(TFormPeer& peer)
{
    return static_cast<QtFormPeer&>(peer);
}

}  // namespace ui::qt
