// The standard controls that the forms use.
#pragma once

#include <vector>

#include "Controls.h"

namespace ui {

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    TLabel* AsLabel() override { return this; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    void SetText(const String& value) override;
    void ChangeScale(int m, int d) override;

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;

private:
    void AdjustSize();
    bool FAutoSize = true;
};

// A one-line edit box. Enter in it does nothing: no default button is clicked and no line
// is broken. The core takes no key of it (HandlesKey), so each backend keeps its toolkit from
// acting on Enter itself: Qt's buttons are never default ones (QtButtonPeer), and on Win32 the
// buttons stay plain push buttons (Win32ButtonPeer) while the IDOK that the dialog manager
// makes of Enter is ignored (Win32FormPeer, Win32WidgetSet::Dispatch); a page's input outside
// a <form> submits nothing.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    String Text() const override;
    void SetText(const String& value) override;
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    void SelectAll();
    // Any focus but a mouse click selects the whole text, so typing replaces it.
    void DoEnter(TFocusReason reason) override;
    // The label that stands before the edit, which names it for a screen reader: the nearest
    // one to its left on the same line, or else the one right above it. Null when there is
    // none.
    TLabel* FocusLabel() const;
    // The native edit; null until it is made.
    TEditPeer* EditPeer() const { return Peer() != nullptr ? FEditPeer : nullptr; }

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;
    void PeersReady() override;

private:
    bool FAutoSelect = true;
    TEditPeer* FEditPeer = nullptr;  // Peer(), as the edit it is
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    // Enter on the focused button clicks it (Space is the native control's own).
    bool HandlesKey(TKey key) const override { return key == TKey::Enter; }
    void KeyDown(TKey key) override;

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    String Text() const override;
    void SetText(const String& value) override;
    // The text split at line breaks.
    std::vector<String> Lines() const;
    void SetLines(const std::vector<String>& lines);

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;
};

}  // namespace ui
