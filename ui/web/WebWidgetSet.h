// The browser backend: the core's windows and controls as elements of the page, and a message
// loop that sleeps (Asyncify) while the browser runs. The page's side is WebDom.js.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "ui/Graphics.h"
#include "ui/PeerEvents.h"
#include "ui/WidgetSet.h"

// What WebDom.js offers; elements are known by number.
extern "C" {
int pd_create_form(int ownerId);
int pd_create_control(int formId, int kind, int keys);  // a TWebControl, WebKeyBit bits
void pd_destroy(int id);
void pd_set_bounds(int id, int left, int top, int width, int height);
void pd_set_text(int id, const char16_t* text, int length);
int pd_text_length(int id);
void pd_text_copy(char16_t* out);
// styles: TFontStyle bits; color: a TWebColor.
void pd_set_font(int id, const char16_t* name, int nameLength, int height, int styles, int color);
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
int pd_await_promise(int token);
int pd_error_box_show(const char16_t* title, int titleLength, const char16_t* text, int textLength);
void pd_error_box_close(int id);
double pd_device_pixel_ratio();
// Throws the C++ exception that escaped main into the program again.
void pd_throw_escaped();
}

namespace ui::web {

class WebElement;
class WebFormPeer;

// What the page queues; the numbers are WebDom.js's.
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

// The other numbers that the page and the program share, each with one name on both sides:
// WebDom.js's PD table holds the same names with the same values (PD.kKeyEnter, PD.kEdit,
// PD.kColorBtnFace, and PD.kBold for the core's TFontStyle bits), and web_names_tests checks
// that the two agree.

// The keys that the page reports, also as bits (WebKeyBit) in the set a control handles itself.
enum class TWebKey : int { Enter = 0, Escape = 1, Space = 2, Tab = 3, Other = 4 };

constexpr int WebKeyBit(TWebKey key)
{
    return 1 << static_cast<int>(key);
}

// The core's keys and the page's, one table read both ways.
inline constexpr std::pair<TKey, TWebKey> kWebKeys[] = {
    {TKey::Enter, TWebKey::Enter}, {TKey::Escape, TWebKey::Escape}, {TKey::Space, TWebKey::Space},
    {TKey::Tab, TWebKey::Tab},     {TKey::Other, TWebKey::Other},
};

// The kinds of control that pd_create_control makes.
enum class TWebControl : int { Label = 0, Edit = 1, Button = 2, Memo = 3 };

// The colours that pd_set_font takes, the page's names for the system colours.
enum class TWebColor : int { BtnFace = 0, Window = 1, WindowText = 2, BtnText = 3 };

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
    int ScreenPixelsPerInch() const override;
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
    void Register(int id, WebElement* element) { FElements[id] = element; }
    void Unregister(int id);

private:
    // Handles one queued event; false when the queue was empty.
    bool ProcessMessage();
    void Dispatch(TWebEvent kind, int id, int value);

    std::unordered_map<int, WebElement*> FElements;
    std::map<int, std::function<void()>> FCalls;
    int FNextCall = 1;
    WebFormPeer* FActive = nullptr;
    std::map<int, bool> FBoxDismissed;  // the error boxes on screen: dismissed yet?
};

}  // namespace ui::web
