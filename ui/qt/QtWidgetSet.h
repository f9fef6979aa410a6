// The Linux backend: the core's windows and controls on Qt 6 Widgets.
#pragma once

#include <memory>

#include "ui/WidgetSet.h"

class QApplication;

namespace ui::qt {

class QtWidgetSet : public TWidgetSet {
public:
    QtWidgetSet();
    ~QtWidgetSet() override;

    std::unique_ptr<TFormPeer> CreateForm(TForm& form, TFormPeer* owner) override;
    std::unique_ptr<TControlPeer> CreateLabel(TLabel& label, TFormPeer& parent) override;
    std::unique_ptr<TEditPeer> CreateEdit(TEdit& edit, TFormPeer& parent) override;
    std::unique_ptr<TControlPeer> CreateButton(TButton& button, TFormPeer& parent) override;
    std::unique_ptr<TControlPeer> CreateMemo(TMemo& memo, TFormPeer& parent) override;
    void HandleMessage() override;
    void ProcessMessages() override;
    void WakeUp() override;
    void ShowErrorBox(const String& title, const String& text, TFormPeer* owner) override;
    int LayoutPixelsPerInch() const override;
    String ExeName() const override;

private:
    std::unique_ptr<QApplication> FApplication;
};

}  // namespace ui::qt
