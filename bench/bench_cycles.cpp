// Open-confirm cycles in one process, on the backend this program is linked with: the main
// form's button opens the product window, its button confirms, the window closes and is freed.
// Driven as the behaviour tests drive the forms (tests/support/TestDriver.h); see
// bench/BenchCycles.h for the options.
#include <cstdio>
#include <memory>

#include "bench/BenchCycles.h"
#include "tests/support/ProductForms.h"
#include "tests/support/ProgramStart.h"
#include "tests/support/TestDriver.h"

int main(int argc, char** argv)
{
    const std::unique_ptr<testsupport::TTestDriver> driver = testsupport::CreateTestDriver();
    testsupport::CreateMainForm();
    FrmMain->Show();

    const bench::TLoop loop{
        [&](std::function<void()> action) { driver->Post(std::move(action), 0); },
        [&] {
            driver->Post([] {}, 0);  // so that the wait for a message ends
            ui::Application->HandleMessage();
        },
    };
    while (!testsupport::MainFormReady())
        loop.Step();

    const bench::TCycle cycle{
        [&] { driver->Click(*FrmMain->btnGetProduct); },
        &testsupport::ProductReady,
        [&] { driver->Click(*testsupport::ShownProduct()->btnDone); },
        [] { return testsupport::ProductFormsAlive() == 0; },
        [] { return testsupport::ShownProduct() != nullptr; },
    };
    int result = bench::RunCycles(argc, argv, loop, cycle);
    // The main form shows the name that every product window offered.
    if (FrmMain->edtProduct->Text() != u"数控车床001") {
        std::fprintf(stderr, "the name did not come back\n");
        result = 1;
    }
    // Freed here, as the behaviour tests do: without Run, the exit handler would free it after
    // Qt's statics that the product windows brought to life.
    delete FrmMain;
    FrmMain = nullptr;
    return result;
}
