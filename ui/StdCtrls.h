// The standard controls that the forms use.
#pragma once

#include <memory>
#include <vector>

#include "Controls.h"

namespace ui {

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;
    TLabel* AsLabel() override { return this; }
    TControlPeer* Peer() const override { return FPeer.get(); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    void SetText(const String& value) override;
    void ChangeScale(int m, int d) override;

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;
    void DestroyPeer() override { FPeer.reset(); }

private:
    void AdjustSize();
    bool FAutoSize = true;
    std::unique_ptr<TControlPeer> FPeer;
};

// What an edit and a memo share: the user types the text, so it is read from the native
// control while there is one, and kept when the control leaves its window.
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner);
    String Text() const override;

protected:
    // Takes what the user typed over before the native control goes.
    void KeepText() { FText = Text(); }
};

// A one-line edit box. Enter in it does nothing: no default button is clicked and no line
// is broken. The core takes no key of it (HandlesKey), so each backend keeps its toolkit from
// acting on Enter itself: Qt's buttons are never default ones (QtButtonPeer), and on Win32 the
// buttons stay plain push buttons (Win32ButtonPeer) while the IDOK that the dialog manager
// makes of Enter is ignored (Win32FormPeer, Win32WidgetSet::Dispatch); a page's input outside
// a <form> submits nothing.
class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;
    TEditPeer* Peer() const override { return FPeer.get(); }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    void SelectAll();
    // Any focus but a mouse click selects the whole text, so typing replaces it.
    void DoEnter(TFocusReason reason) override;
    // The label that stands before the edit, which names it for a screen reader: the nearest
    // one to its left on the same line, or else the one right above it. Null when there is
    // none.
    TLabel* FocusLabel() const;

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;
    void DestroyPeer() override;
    void PeersReady() override;

private:
    bool FAutoSelect = true;
    std::unique_ptr<TEditPeer> FPeer;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;
    TControlPeer* Peer() const override { return FPeer.get(); }
    // Enter on the focused button clicks it (Space is the native control's own).
    bool HandlesKey(TKey key) const override { return key == TKey::Enter; }
    void KeyDown(TKey key) override;

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;
    void DestroyPeer() override { FPeer.reset(); }

private:
    std::unique_ptr<TControlPeer> FPeer;
};

class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TControlPeer* Peer() const override { return FPeer.get(); }
    // The text split at line breaks.
    std::vector<String> Lines() const;
    void SetLines(const std::vector<String>& lines);

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;
    void DestroyPeer() override;

private:
    std::unique_ptr<TControlPeer> FPeer;
};

}  // namespace ui
