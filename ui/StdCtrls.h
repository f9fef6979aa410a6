// The standard controls that the forms use.
#pragma once

#include <vector>

#include "Controls.h"

namespace ui {

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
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

    static const TClassInfo& StaticClass();

protected:
    void CreatePeer(TFormPeer& parentWindow) override;
    void PeersReady() override;

private:
    bool FAutoSelect = true;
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
