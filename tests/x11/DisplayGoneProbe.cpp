// The program as the entry runs it (its forms, Run), brought into one state and left there for
// the window system to go away under it (tests/x11/test_display_gone.py):
//
//   display_gone_probe main|product|errorbox|exit
//
// main: the main window alone; product: the product window open and modal; errorbox: an error
// box over the main window. It prints "ready" on stdout once there. exit: calls exit(3) from
// inside the product window's modal loop, as a handler could.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "forms/uFrmMain.h"
#include "tests/support/ProductForms.h"
#include "tests/support/TestDriver.h"
#include "ui/Exceptions.h"

namespace {

std::unique_ptr<testsupport::TTestDriver> gDriver;

// Polls `done` from the message loop, whichever is running, and then runs `then`.
void When(std::function<bool()> done, std::function<void()> then)
{
    gDriver->Post(
        [done = std::move(done), then = std::move(then)]() mutable {
            if (done())
                then();
            else
                When(std::move(done), std::move(then));
        },
        20);
}

void Ready()
{
    std::puts("ready");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string state = argc > 1 ? argv[1] : "main";
    ui::Application->Initialize();
    ui::Application->MainFormOnTaskBar = true;
    ui::Application->CreateForm(FrmMain);
    gDriver = testsupport::CreateTestDriver();
    const auto shown = [] { return FrmMain->Visible() && FrmMain->HandleAllocated(); };
    const auto product = [] { return testsupport::ShownProduct() != nullptr; };
    if (state == "main") {
        When(shown, &Ready);
    } else if (state == "product" || state == "exit") {
        When(shown, [&] {
            // The click returns once the modal display has ended: watch for it first.
            When(product, state == "exit" ? std::function<void()>([] { std::exit(3); })
                                          : std::function<void()>(&Ready));
            gDriver->Click(*FrmMain->btnGetProduct);
        });
    } else if (state == "errorbox") {
        When(shown, [] {
            When([] { return gDriver->ErrorBox().has_value(); }, &Ready);
            ui::Application->Dispatch([] { throw ui::Exception(u"The display is about to go"); });
        });
    } else {
        std::fprintf(stderr, "unknown state %s\n", state.c_str());
        return 2;
    }
    ui::Application->Run();
    gDriver.reset();
    return 0;
}
