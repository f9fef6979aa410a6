// The program's forms in a program that fails once it has started: its main window is up and it
// has waited for the browser when an exception escapes main, or, with ?abort in the page's
// address, when it aborts. tests/web/startup.mjs serves it in place of ProductDemo, to see what
// the page then says and that no window is left.
#include <emscripten.h>

#include <cstdlib>
#include <stdexcept>

#include "forms/uFrmMain.h"

int main()
{
    ui::Application->Initialize();
    ui::Application->CreateForm(FrmMain);
    FrmMain->Show();
    emscripten_sleep(20);
    if (emscripten_run_script_int("location.search == '?abort'") != 0)
        std::abort();
    throw std::runtime_error("the test's program fails here");
}
