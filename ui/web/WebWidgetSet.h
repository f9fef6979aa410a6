// The browser backend: the core's windows and controls as elements of the page, and a message
// loop that sleeps (Asyncify) while the browser runs. The page's side is WebDom.js.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "ui/Graphics.h"
#include "ui/PeerEvents.h"
#include "ui/WidgetSet.h"

// What WebDom.js offers; elements are known by number.
extern "C" {
int pd_create_form(int ownerId);
int pd_create_control(int formId, int kind);  // a TWebControl
void pd_handle_key(int id, int key);          // a TKey that the control handles itself
void pd_destroy(int id);
void pd_set_bounds(int id, int left, int top, int width, int height);
void pd_set_text(int id, const char16_t* text, int length);
int pd_text(int id, char16_t* out, int capacity);  // the whole length; see FromWeb
// styles: TFontStyle bits; color: a TColor.
void pd_set_font(int id, const char16_t* name, int nameLength, int height, int styles, int color);
// color: a TColor, or -1 for the one the page's style gives that kind of element.
void pd_set_color(int id, int color);
void pd_set_visible(int id, int visible);
void pd_set_enabled(int id, int enabled);
void pd_set_tab_stop(int id, int tabStop);
int pd_can_tab(int id);
void pd_focus(int id);
int pd_take_focus_event(int* event);
int pd_focused(int id);
void pd_select_all(int id);
void pd_set_labelled_by(int id, int labelId);
void pd_preferred_size(int id, int* size);
void pd_show(int id, int shown);
void pd_activate(int id);
void pd_set_modal(int id, int modal);
void pd_set_inert(int id, int inert);
void pd_queue(int kind, int id, int value, int delayMs);
void pd_wake();
int pd_next_event(int* event);
int pd_take_wake();
void pd_wait();
int pd_error_box_show(const char16_t* title, int titleLength, const char16_t* text, int textLength);
void pd_error_box_close(int id);
// Throws the C++ exception that escaped main into the program again.
void pd_throw_escaped();
}

namespace ui {
class TPeerHolder;
}

namespace ui::web {

class WebFormPeer;

// The numbers that the page and the program share are the program's enumerators: the core's
// TKey, TColor and TFontStyle, and the two below. The build writes them out for the page by
// the same names (ui/web/page_names.py: TKey::Enter is PD.kKeyEnter, TColor::clBtnFace
// PD.kColorBtnFace, TWebEvent::Click PD.kClick).

// What the page queues.
enum class TWebEvent : int {
    Click = 1,
    Close = 2,
    Activated = 3,
    Focus = 4,
    Key = 5,
    Tab = 6,
    Call = 7,
    BoxOk = 8,
    ActivateRequest = 9,
};

// The kinds of control that pd_create_control makes.
enum class TWebControl : int { Label = 0, Edit = 1, Button = 2, Memo = 3 };

class WebWidgetSet : public TWidgetSet {
public:
    WebWidgetSet();
    ~WebWidgetSet() override;
    WebWidgetSet(const WebWidgetSet&) = delete;
    WebWidgetSet& operator=(const WebWidgetSet&) = delete;

    static WebWidgetSet& Instance();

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

    // Moves the focus to the element and reports it to the core before returning.
    void Focus(int id);

    // Runs `action` from the message loop after about `delayMs`, in whatever loop runs then.
    void Post(std::function<void()> action, int delayMs);

    // The window that has the activation; none while an error box shows.
    WebFormPeer* ActiveForm() const { return FBoxDismissed.empty() ? FActive : nullptr; }
    void SetActiveForm(WebFormPeer* form) { FActive = form; }

    // The elements register themselves, so that a queued event finds its peer, or nothing
    // once the peer has gone.
    void Register(int id, TPeerHolder* element) { FElements[id] = element; }
    void Unregister(int id);

private:
    // Handles one queued event; false when the queue was empty.
    bool ProcessMessage();
    void Dispatch(TWebEvent kind, int id, int value);

    std::unordered_map<int, TPeerHolder*> FElements;
    std::map<int, std::function<void()>> FCalls;
    int FNextCall = 1;
    WebFormPeer* FActive = nullptr;
    std::map<int, bool> FBoxDismissed;  // the error boxes on screen: dismissed yet?
};

}  // namespace ui::web
