// The Windows backend: the core's windows and controls on the plain Win32 API.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <tuple>

#include "ui/WidgetSet.h"

namespace ui::win32 {

class Win32WidgetSet : public TWidgetSet {
public:
    Win32WidgetSet();
    ~Win32WidgetSet() override;

    // The one widget set of the process; the peers reach the font cache through it.
    static Win32WidgetSet& Instance();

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
    TWindowState StartupWindowState() const override;

    HINSTANCE Module() const { return FModule; }
    ATOM FormClass() const { return FFormClass; }

    // One font per distinct spec, shared by every control that uses it and freed with its
    // last user, so the process's GDI objects go back to where they were.
    HFONT AcquireFont(const TFontSpec& spec);
    void ReleaseFont(HFONT font);

private:
    // Takes one message off the queue and handles it; false when there was none.
    bool ProcessMessage();
    void Dispatch(MSG& message);

    using TFontKey = std::tuple<String, int, int, int>;  // name, height, styles, charset
    struct TFontEntry {
        HFONT Font;
        int Users;
    };
    std::map<TFontKey, TFontEntry> FFonts;
    HINSTANCE FModule;
    DWORD FThreadId;
    ATOM FFormClass = 0;
};

}  // namespace ui::win32
