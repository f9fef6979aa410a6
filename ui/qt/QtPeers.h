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

// Holds the widget; found from any peer by a cross-cast, so tab order can reach the widgets.
class QtWidgetHolder {
public:
    QtWidgetHolder(TControl& control, QWidget* widget);
    QtWidgetHolder(const QtWidgetHolder&) = delete;  // one owner per widget
    QtWidgetHolder& operator=(const QtWidgetHolder&) = delete;
    virtual ~QtWidgetHolder();
    QWidget* Widget() const { return FWidget; }
    TControl& Control() const { return FControl; }

protected:
    TControl& FControl;
    QPointer<QWidget> FWidget;  // a parent window may already have taken it down
};

// The form's window: a top-level widget of its own.
class QtFormPeer : public TFormPeer, public QtWidgetHolder {
public:
    QtFormPeer(TForm& form, QtFormPeer* owner);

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
class QtPeer : public Interface, public QtWidgetHolder {
public:
    using QtWidgetHolder::QtWidgetHolder;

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

// The holder behind a peer of this backend, null for none: the peer told by its exact class,
// which costs less than a cross-cast through the class hierarchy (tab order, labels, tests).
QtWidgetHolder* HolderOf(TPeer* peer);

}  // namespace ui::qt
