#include "Forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Exceptions.h"
#include "LayoutReader.h"

namespace ui {

// --- The application object lives as long as the process and owns the widget set.

// Nothing of ours runs at exit: the program's end is Run's (or a caller's) Shutdown, and a
// process that ends another way (exit() from a handler, a window system that went away) must
// not have its forms torn down while the toolkit is halfway gone.
TApplication* Application = new TApplication;

TWidgetSet& WidgetSet()
{
    return Application->WidgetSet();
}

// --- TForm

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner)
{
    TControl::SetVisible(false);
    if (Application != nullptr)
        Application->FormCreated(this);
}

TForm::~TForm()
{
    // The window goes first and takes its controls' native windows down with it in one go, as
    // the window system does for a window's children; their peers then find them gone. Nor is
    // the tab order handed to a window that no longer exists as each control leaves.
    TCustomForm::DestroyPeer();
    if (Application != nullptr)
        Application->FormDestroyed(this);
}

void TForm::ReadLayout(const TPublished& published, std::string_view layoutName,
                       std::string_view compiled)
{
    ReadStoredLayout(*this, StaticClass(), published, layoutName, compiled);
    // Layouts are designed at FPixelsPerInch; scale once, before any window exists.
    const int target = WidgetSet().LayoutPixelsPerInch();
    if (target != FPixelsPerInch) {
        ChangeScale(target, FPixelsPerInch);
        FPixelsPerInch = target;
    }
    HandleNeeded();
}

void TForm::HandleNeeded()
{
    if (!HandleAllocated())
        CreateFormWindow();
}

void TForm::CreateFormWindow()
{
    TForm* mainForm = Application->MainForm();
    TFormPeer* owner = mainForm != nullptr && mainForm != this ? mainForm->FormPeer() : nullptr;
    SetFormPeer(WidgetSet().CreateForm(*this, owner));
    AssignPeerState();
    CreateChildPeers(*FormPeer());
}

void TForm::Show()
{
    ShowWith(TWindowState::Normal);
}

void TForm::ShowWith(TWindowState state)
{
    HandleNeeded();
    TControl::SetVisible(true);
    FormPeer()->Show(state);
}

void TForm::Hide()
{
    TControl::SetVisible(false);
    if (HandleAllocated())
        FormPeer()->Hide();
}

void TForm::Close()
{
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    Hide();
    if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
}

int TForm::ShowModal()
{
    if (FModal || Visible())
        throw EInvalidOperation(u"Cannot make a visible window modal");
    HandleNeeded();
    TForm* previous = Application->ActiveForm();
    std::vector<TFormPeer*> others;
    for (TForm* form : Application->Forms())
        if (form != this && form->HandleAllocated() && form->Visible())
            others.push_back(form->FormPeer());

    FModal = true;
    FModalResult = mrNone;
    TControl::SetVisible(true);
    FormPeer()->BeginModal(others);
    auto finish = [&] {
        FModal = false;
        TControl::SetVisible(false);
        FormPeer()->EndModal(others);
        if (previous != nullptr && previous != this && previous->HandleAllocated())
            previous->FormPeer()->Activate();
    };
    try {
        while (FModalResult == mrNone) {
            Application->HandleMessage();
            if (Application->Terminated())
                FModalResult = mrCancel;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return FModalResult;
}

void TForm::SetActiveControl(TWinControl* control)
{
    FActiveControl = control;
    if (control != nullptr && Visible() && control->CanFocus() && FormPeer()->Active())
        control->Peer()->SetFocus();
}

void TForm::Activated()
{
    // A window that a modal one blocks hands the activation on to it, as a desktop does for a
    // modal window's owner: the user who clicks it gets back to the window that waits.
    if (!FModal && Application != nullptr) {
        const auto& forms = Application->Forms();
        for (auto it = forms.rbegin(); it != forms.rend(); ++it)
            if ((*it)->FModal) {
                (*it)->FormPeer()->Activate();
                return;
            }
    }
    TWinControl* target = FActiveControl;
    if (target == nullptr || !target->CanFocus()) {
        target = nullptr;
        for (TWinControl* control : TabList())
            if (control->CanFocus()) {
                target = control;
                break;
            }
    }
    if (target != nullptr)
        SetActiveControl(target);
}

bool TForm::FocusChanged(TWinControl* control)
{
    FActiveControl = control;
    const bool entered = control != FFocusedControl;
    FFocusedControl = control;
    return entered;
}

void TForm::ControlRemoved(TControl* control)
{
    if (FActiveControl == control)
        FActiveControl = nullptr;
    if (FFocusedControl == control)
        FFocusedControl = nullptr;
}

namespace {
// A form is hidden until the program shows it (Show, ShowModal): a layout may say so only.
void FormVisible(TComponent& /*target*/, const TLayoutValue& value, const TLayoutTarget& /*form*/)
{
    if (value.AsBoolean())
        throw ELayoutError(
            u"a form is shown by the program (Show or ShowModal), not by its layout");
}
}  // namespace

const TClassInfo& TForm::StaticClass()
{
    static const TClassInfo info(
        "TForm", &TWinControl::StaticClass(),
        {
            {"Caption", Property<&TForm::SetCaption, &TLayoutValue::AsString>},
            {"ClientWidth", Property<&TForm::SetClientWidth, Integer<1, 1 << 16>>},
            {"ClientHeight", Property<&TForm::SetClientHeight, Integer<1, 1 << 16>>},
            {"PixelsPerInch", Property<&TForm::SetPixelsPerInch, Integer<24, 2400>>},
            {"Visible", FormVisible},
            // Kept by the layouts for the designer's sake; they change nothing at run time.
            // The window system places a form's window, so its designed place is one of them.
            {"Left", Ignored<Integer<-(1 << 20), 1 << 20>>},
            {"Top", Ignored<Integer<-(1 << 20), 1 << 20>>},
            {"OldCreateOrder", Ignored<&TLayoutValue::AsBoolean>},
            {"TextHeight", Ignored<Integer<0, 4096>>},
        });
    return info;
}

// --- TApplication

namespace {
// Whatever an exception says, as the error box gives it; false for EAbort, which is silent.
// Out of line, so that the error box shown after it is not inside its catch blocks (see
// TApplication::Capture).
[[gnu::noinline]] bool ExceptionMessage(const std::exception_ptr& failure, String& message)
{
    message = u"Unknown exception";
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = FromUtf8(e.what());
    } catch (...) {
    }
    return true;
}
}  // namespace

void TApplication::ReportUnhandled(const std::exception_ptr& failure)
{
    String message = u"Unknown exception";
    if (failure)
        ExceptionMessage(failure, message);
    const String text = ErrorBoxText(message);
    std::fputs((ToUtf8(text) + "\n").c_str(), stderr);
    if (Application != nullptr) {
        try {
            Application->ShowException(message);
        } catch (...) {
        }
    }
    std::_Exit(EXIT_FAILURE);
}

TApplication::TApplication() : TComponent(nullptr)
{
    std::set_terminate([] { ReportUnhandled(std::current_exception()); });
}

TApplication::~TApplication()
{
    Shutdown();
}

TWidgetSet& TApplication::WidgetSet()
{
    if (!FWidgetSet) {
        if (FShutDown)
            throw EInvalidOperation(u"The program has already ended its windows");
        FWidgetSet = CreateWidgetSet();
    }
    return *FWidgetSet;
}

void TApplication::Shutdown()
{
    // Every form while the toolkit is whole, then the toolkit.
    DestroyForms();
    FWidgetSet.reset();
    FShutDown = true;
}

void TApplication::DestroyForms()
{
    // The owned forms, then any form without an owner, so that nothing of the window system
    // outlives the application object.
    while (ComponentCount() > 0)
        delete Component(ComponentCount() - 1);
    while (!FForms.empty())
        delete FForms.back();
}

void TApplication::Initialize()
{
    (void)WidgetSet();
}

void TApplication::Run()
{
    if (FMainForm == nullptr)
        return;
    FMainForm->ShowWith(WidgetSet().StartupWindowState());
    while (!FTerminated)
        HandleMessage();
    Shutdown();
}

void TApplication::Terminate()
{
    FTerminated = true;
    if (FWidgetSet)
        FWidgetSet->WakeUp();
}

void TApplication::HandleMessage()
{
    WidgetSet().HandleMessage();
}

void TApplication::ProcessMessages()
{
    WidgetSet().ProcessMessages();
}

TForm* TApplication::ActiveForm() const
{
    for (TForm* form : FForms)
        if (form->HandleAllocated() && form->FormPeer()->Active())
            return form;
    return nullptr;
}

String TApplication::Title() const
{
    return FTitleSet ? FTitle : TitleFromExeName(ui::WidgetSet().ExeName());
}

String TApplication::TitleFromExeName(const String& exeName)
{
    const std::size_t slash = exeName.find_last_of(u"/\\");
    String title = slash == String::npos ? exeName : exeName.substr(slash + 1);
    title = title.substr(0, title.find(u'.'));
    for (std::size_t i = 1; i < title.size(); ++i)
        if (title[i] >= u'A' && title[i] <= u'Z')
            title[i] = static_cast<char16_t>(title[i] - u'A' + u'a');
    return title;
}

String TApplication::ErrorBoxText(const String& message)
{
    if (!message.empty() && message.back() > u'.')
        return message + u'.';
    return message;
}

std::exception_ptr TApplication::Capture(const std::function<void()>& call) noexcept
{
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void TApplication::Dispatch(const std::function<void()>& call) noexcept
{
    if (const std::exception_ptr failure = Capture(call))
        HandleException(failure);
}

void TApplication::HandleException(const std::exception_ptr& failure) noexcept
{
    String message;
    if (!ExceptionMessage(failure, message))
        return;
    try {
        ShowException(message);
    } catch (...) {
        // The error box itself failed; there is nothing left to report it with.
    }
}

void TApplication::ShowException(const String& message)
{
    TForm* active = ActiveForm();
    WidgetSet().ShowErrorBox(Title(), ErrorBoxText(message),
                             active != nullptr ? active->FormPeer() : nullptr);
}

void TApplication::FormDestroyed(TForm* form)
{
    FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
    if (FMainForm == form)
        FMainForm = nullptr;
}

void TApplication::MainFormCreated(TForm* form)
{
    FMainForm = form;
}

const TClassInfo& TApplication::StaticClass()
{
    static const TClassInfo info("TApplication", &TComponent::StaticClass(), {});
    return info;
}

// --- What the backends report

namespace PeerEvents {

void Click(TControl& control)
{
    Application->Dispatch([&] { control.Click(); });
}

void CloseRequest(TForm& form)
{
    Application->Dispatch([&] { form.Close(); });
}

void Activated(TForm& form)
{
    Application->Dispatch([&] { form.Activated(); });
}

void FocusIn(TWinControl& control, TFocusReason reason)
{
    Application->Dispatch([&] {
        // The window coming back to the front returns the focus to the control that had it;
        // that is no new entry, so an edit keeps whatever the user had selected.
        TCustomForm* form = control.ParentForm();
        const bool entered = form == nullptr || form == &control || form->FocusChanged(&control);
        if (entered)
            control.DoEnter(reason);
    });
}

bool KeyDown(TWinControl& control, TKey key)
{
    if (!control.HandlesKey(key))
        return false;
    Application->Dispatch([&] { control.KeyDown(key); });
    return true;
}

}  // namespace PeerEvents

}  // namespace ui
