// Forms, modal display and the application object.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "Property.h"

namespace ui {

class TPublished;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int value) { SetWidth(value); }
    void SetClientHeight(int value) { SetHeight(value); }
    // The density the stored layout was designed at.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }

    void Show();
    // Shows the form normal, maximised or minimised (without activating it).
    void ShowWith(TWindowState state);
    void Hide();
    // Closing a modal form ends its display with mrCancel; closing the main form ends the program.
    void Close();
    // Shows the form, blocks the program's other windows and handles messages until
    // ModalResult is non-zero; then hides the form, unblocks the others, gives the activation
    // back to the window that had it and returns the result.
    int ShowModal();
    bool Modal() const { return FModal; }

    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }

    // The control that has (or last had) the focus on this form.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* control) override;

    // Creates the window and its controls, if not done yet.
    void HandleNeeded();

    // The peer told us the window became active: focus goes to the control that had it, or
    // else to the first one in tab order.
    void Activated();
    bool FocusChanged(TWinControl* control) override;
    void ControlRemoved(TControl* control) override;

    static const TClassInfo& StaticClass();

protected:
    // Reads this form's stored layout, as the build compiled it: creates its controls, binds
    // them to the published fields and handlers, and scales everything to the screen's density.
    void ReadLayout(const TPublished& published, std::string_view layoutName,
                    std::string_view compiled);

private:
    void CreateFormWindow();

    int FModalResult = mrNone;
    int FPixelsPerInch = 96;
    bool FModal = false;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;  // the last control that received the focus
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();

    // Creates a form owned by the application. The reference is set before the form is built
    // and emptied again if building fails; the first form made this way is the main form.
    template <typename T>
    void CreateForm(T*& reference);

    // Shows the main form, handles messages until Terminate, then shuts down.
    void Run();
    // The program's one end of its windows: destroys every form (owned ones, then any
    // without an owner), then the widget set, which takes the toolkit down. Run does it when
    // its loop ends; code that never calls Run (a test) calls it once, outside any message
    // loop. Afterwards no form is left and none can be made.
    void Shutdown();
    // The window system, made by Initialize (or whatever needs it first).
    TWidgetSet& WidgetSet();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    void HandleMessage();
    void ProcessMessages();

    TForm* MainForm() const { return FMainForm; }
    // The program file's name without folder and extension, lower case after the first letter.
    String Title() const;
    void SetTitle(String value)
    {
        FTitle = std::move(value);
        FTitleSet = true;
    }

    // The one place where a call from the window system into the program's handlers runs.
    void Dispatch(const std::function<void()>& call) noexcept;
    // Reports an exception in the error box (nothing for EAbort). It takes the exception
    // rather than running inside a catch block: the error box waits for the user, and the web
    // backend can sleep only outside one.
    void HandleException(const std::exception_ptr& failure) noexcept;
    // An exception that nothing caught, such as a main form whose layout cannot be read:
    // reported like any other, on stderr too, and the program ends with a failure code rather
    // than a core dump. The handler of std::terminate; a backend whose exceptions can leave
    // main without it calls this itself.
    [[noreturn]] static void ReportUnhandled(const std::exception_ptr& failure);
    void ShowException(const String& message);
    // The message as the error box shows it.
    static String ErrorBoxText(const String& message);
    static String TitleFromExeName(const String& exeName);

    // The program's forms, in creation order.
    const std::vector<TForm*>& Forms() const { return FForms; }
    TForm* ActiveForm() const;

    static const TClassInfo& StaticClass();

private:
    // Runs a handler and gives back what it threw. Out of line, and its catch block only takes
    // the exception: the web backend's Asyncify cannot sleep inside a catch block, and the
    // compiler may move code that only a catch block reaches into it.
    [[gnu::noinline]] static std::exception_ptr Capture(const std::function<void()>& call) noexcept;
    void SetMainFormOnTaskBar(bool value) { FMainFormOnTaskBar = value; }
    bool FMainFormOnTaskBar = false;

public:
    // The main form's own window carries the taskbar entry; every other form's window is
    // owned by it, stays in front of it and has no entry of its own.
    TProperty<TApplication, bool, &TApplication::FMainFormOnTaskBar,
              &TApplication::SetMainFormOnTaskBar>
        MainFormOnTaskBar{this};

private:
    friend class TForm;
    void FormCreated(TForm* form) { FForms.push_back(form); }
    void FormDestroyed(TForm* form);
    void MainFormCreated(TForm* form);
    void DestroyForms();

    std::unique_ptr<TWidgetSet> FWidgetSet;
    bool FShutDown = false;
    bool FTerminated = false;
    bool FTitleSet = false;
    String FTitle;
    TForm* FMainForm = nullptr;
    std::vector<TForm*> FForms;
};

// The one application object, made before main runs; it lives as long as the process.
extern TApplication* Application;

template <typename T>
void TApplication::CreateForm(T*& reference)
{
    // The reference names the form while it is built, so handlers run during building can
    // reach it; the memory is the form's own and is freed like any form's.
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    try {
        new (memory) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    if (FMainForm == nullptr)
        MainFormCreated(reference);
}

}  // namespace ui
