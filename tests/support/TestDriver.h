// How the behaviour tests act as a user would, on whichever backend the test is linked with.
// Input goes through the window system's own path (so modality applies), never straight into
// a handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace testsupport {

struct TErrorBox {
    ui::String Title;
    ui::String Text;
    bool ErrorIcon = false;
    bool OkButtonOnly = false;
};

// What the screen shows of a window, 0xRRGGBB for each pixel, row by row.
struct TPixels {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Rgb;
    std::uint32_t At(int x, int y) const
    {
        return Rgb.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x));
    }
};

class TTestDriver {
public:
    virtual ~TTestDriver() = default;

    // Runs `action` from the program's message loop, in whatever loop is running then (a
    // modal display's, an error box's), after about `delayMs`.
    virtual void Post(std::function<void()> action, int delayMs = 0) = 0;

    // A left click in the middle of the control, as the mouse would deliver it.
    virtual void Click(ui::TControl& control) = 0;
    // A key pressed and released in the window that has the keyboard focus.
    virtual void Key(ui::TKey key) = 0;
    // Text typed (or pasted) into the control that has the focus; any Unicode.
    virtual void Type(const ui::String& text) = 0;
    // What the window manager's close box does.
    virtual void CloseBox(ui::TForm& form) = 0;
    // A click in the window where it shows no control (near its client area's top left
    // corner), as the mouse delivers it: the window system brings the window to the front, as
    // for a user who clicks a window to get back to work.
    virtual void ClickWindow(ui::TForm& form) = 0;
    // The user switches to another program: a window that is not the program's takes the
    // activation and the focus.
    virtual void SwitchAway() = 0;

    virtual ui::String SelectedText(ui::TEdit& edit) = 0;
    // The error box on screen, if any.
    virtual std::optional<TErrorBox> ErrorBox() = 0;
    virtual void DismissErrorBox() = 0;
    // Whether the window shows, carries a taskbar entry, and belongs to `owner`.
    virtual bool IsOwnedBy(ui::TForm& form, ui::TForm& owner) = 0;

    // The form's client area as the screen shows it, in the backend's pixels; the form is
    // shown and painted.
    virtual TPixels Capture(ui::TForm& form) = 0;
    // The colour that the window system has for a named system colour, 0xRRGGBB.
    virtual std::uint32_t SystemColor(ui::TColor color) = 0;
};

// Made by the backend the test is linked with.
std::unique_ptr<TTestDriver> CreateTestDriver();

// Runs the steps one after another from the message loop, each once `ready` holds. A step
// that never gets ready times out: the application is told to terminate, which ends any modal
// display, and the rest is skipped.
class TScript {
public:
    explicit TScript(TTestDriver& driver) : FDriver(driver) {}
    TScript& Then(std::function<void()> step, std::function<bool()> ready = nullptr);
    void Start();
    bool Finished() const { return FNext >= FSteps.size(); }
    bool TimedOut() const { return FTimedOut; }

private:
    void Poll();
    struct TStep {
        std::function<void()> Action;
        std::function<bool()> Ready;
    };
    TTestDriver& FDriver;
    std::vector<TStep> FSteps;
    std::size_t FNext = 0;
    int FWaitedMs = 0;
    bool FTimedOut = false;
};

}  // namespace testsupport
