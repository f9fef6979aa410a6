#include "ui/web/WebWidgetSet.h"

#include <exception>

#include <emscripten.h>

#include "ui/Forms.h"
#include "ui/PeerEvents.h"
#include "ui/StdCtrls.h"
#include "ui/web/WebPeers.h"
#include "ui/web/WebString.h"

namespace ui {

std::unique_ptr<TWidgetSet> CreateWidgetSet()
{
    return std::make_unique<web::WebWidgetSet>();
}

namespace web {

namespace {

WebWidgetSet* gInstance = nullptr;

// The key that the page named; a number that names none is no key that the core handles.
TKey CoreKey(int key)
{
    return key >= 0 && key <= static_cast<int>(TKey::Other) ? static_cast<TKey>(key) : TKey::Other;
}

}  // namespace

WebWidgetSet::WebWidgetSet()
{
    gInstance = this;
}

WebWidgetSet::~WebWidgetSet()
{
    gInstance = nullptr;
}

WebWidgetSet& WebWidgetSet::Instance()
{
    return *gInstance;
}

std::unique_ptr<TFormPeer> WebWidgetSet::CreateForm(TForm& form, TFormPeer* owner)
{
    return std::make_unique<WebFormPeer>(form, owner != nullptr ? &FormOf(*owner) : nullptr);
}

std::unique_ptr<TControlPeer> WebWidgetSet::CreateLabel(TLabel& label, TFormPeer& parent)
{
    return std::make_unique<WebLabelPeer>(label, FormOf(parent));
}

std::unique_ptr<TEditPeer> WebWidgetSet::CreateEdit(TEdit& edit, TFormPeer& parent)
{
    return std::make_unique<WebEditPeer>(edit, FormOf(parent));
}

std::unique_ptr<TControlPeer> WebWidgetSet::CreateButton(TButton& button, TFormPeer& parent)
{
    return std::make_unique<WebButtonPeer>(button, FormOf(parent));
}

std::unique_ptr<TControlPeer> WebWidgetSet::CreateMemo(TMemo& memo, TFormPeer& parent)
{
    return std::make_unique<WebMemoPeer>(memo, FormOf(parent));
}

void WebWidgetSet::Unregister(int id)
{
    const auto found = FElements.find(id);
    if (found == FElements.end())
        return;
    if (FActive != nullptr && static_cast<TPeerHolder*>(FActive) == found->second)
        FActive = nullptr;
    FElements.erase(found);
}

void WebWidgetSet::HandleMessage()
{
    // One event at a time, as the desktop loops do: the core checks its loop's condition (a
    // modal result, Terminate) after each one.
    if (ProcessMessage() || pd_take_wake() != 0)
        return;
    pd_wait();
    if (pd_take_wake() == 0)
        ProcessMessage();
}

void WebWidgetSet::ProcessMessages()
{
    while (ProcessMessage()) {
    }
}

bool WebWidgetSet::ProcessMessage()
{
    int event[3] = {0, 0, 0};
    if (pd_next_event(event) == 0)
        return false;
    Dispatch(static_cast<TWebEvent>(event[0]), event[1], event[2]);
    return true;
}

void WebWidgetSet::Dispatch(TWebEvent kind, int id, int value)
{
    if (kind == TWebEvent::Call) {
        const auto found = FCalls.find(id);
        if (found == FCalls.end())
            return;
        const std::function<void()> action = std::move(found->second);
        FCalls.erase(found);
        action();
        return;
    }
    if (kind == TWebEvent::BoxOk) {
        if (const auto box = FBoxDismissed.find(id); box != FBoxDismissed.end())
            box->second = true;
        return;
    }
    // An event of an element that has gone since it was queued reaches no one.
    const auto found = FElements.find(id);
    if (found == FElements.end())
        return;
    TPeerHolder& element = *found->second;
    WebFormPeer* form = element.AsFormPeer();
    switch (kind) {
    case TWebEvent::Click: PeerEvents::Click(element.Control()); break;
    case TWebEvent::Close:
        if (form != nullptr)
            PeerEvents::CloseRequest(form->Form());
        break;
    case TWebEvent::Activated:
        if (form != nullptr && form->Active())
            PeerEvents::Activated(form->Form());
        break;
    case TWebEvent::ActivateRequest:
        if (form != nullptr)
            form->Activate();
        break;
    case TWebEvent::Focus:
        if (TWinControl* control = element.WinControl())
            PeerEvents::FocusIn(*control, value != 0 ? TFocusReason::Mouse : TFocusReason::Other);
        break;
    case TWebEvent::Key:
        if (TWinControl* control = element.WinControl())
            PeerEvents::KeyDown(*control, CoreKey(value));
        break;
    case TWebEvent::Tab:
        if (form != nullptr)
            form->MoveFocus(value != 0);
        break;
    case TWebEvent::Call:
    case TWebEvent::BoxOk: break;
    }
}

void WebWidgetSet::Focus(int id)
{
    pd_focus(id);
    int event[3] = {0, 0, 0};
    while (pd_take_focus_event(event) != 0)
        Dispatch(static_cast<TWebEvent>(event[0]), event[1], event[2]);
}

void WebWidgetSet::WakeUp()
{
    pd_wake();
}

void WebWidgetSet::Post(std::function<void()> action, int delayMs)
{
    const int call = FNextCall++;
    FCalls.emplace(call, std::move(action));
    pd_queue(static_cast<int>(TWebEvent::Call), call, 0, delayMs);
}

void WebWidgetSet::ShowErrorBox(const String& title, const String& text, TFormPeer* /*owner*/)
{
    // The box blocks every window of the page, whichever is its owner; its loop runs what is
    // queued meanwhile, as a desktop message box's loop does.
    const TWebText webTitle = ToWeb(title);
    const TWebText webText = ToWeb(text);
    const int box =
        pd_error_box_show(webTitle.Units, webTitle.Length, webText.Units, webText.Length);
    FBoxDismissed[box] = false;
    auto close = [&] {
        FBoxDismissed.erase(box);
        pd_error_box_close(box);
    };
    try {
        while (!FBoxDismissed[box])
            HandleMessage();
    } catch (...) {
        close();
        throw;
    }
    close();
    // The window under the box is active again, and says so.
    if (FActive != nullptr && FBoxDismissed.empty())
        pd_queue(static_cast<int>(TWebEvent::Activated), FActive->Id(), 0, 0);
}

int WebWidgetSet::LayoutPixelsPerInch() const
{
    // A CSS pixel is 1/96 inch: the browser scales for the screen and for its zoom.
    return 96;
}

String WebWidgetSet::ExeName() const
{
    return u"ProductDemo";
}

}  // namespace web
}  // namespace ui

// A C++ exception that escapes main leaves WebAssembly for the page, and std::terminate never
// runs. WebDom.js hands it back: thrown into the program again, it is caught here, and the core
// reports it as on the desktop (stderr, the error box, exit code 1). The report runs after the
// catch block, where the error box can wait (ui/web/asyncify-only.txt).
namespace {
// Out of line, so that the report is not inside the catch block (see TApplication::Capture).
[[gnu::noinline]] std::exception_ptr TakeEscaped()
{
    try {
        pd_throw_escaped();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void pd_report_unhandled()
{
    ui::TApplication::ReportUnhandled(TakeEscaped());
}
