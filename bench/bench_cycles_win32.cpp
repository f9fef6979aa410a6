// Open-confirm cycles in one process on Win32, with clicks posted as the mouse's; see
// BenchWin32.h for the options.
#include "bench/BenchWin32.h"
#include "bench/ProductForms.h"
#include "ui/win32/Win32Peers.h"

namespace {

HWND HandleOf(const ui::TControl& control)
{
    return dynamic_cast<ui::win32::Win32WindowHolder*>(control.Peer())->Handle();
}

// One turn of the loop; the post makes sure that a wait for a message ends.
void Step()
{
    bench::Poster().Post([] {});
    ui::Application->HandleMessage();
}

}  // namespace

int main(int argc, char** argv)
{
    ui::Application->Initialize();
    ui::Application->MainFormOnTaskBar = true;
    ui::Application->CreateForm(FrmMain);
    FrmMain->Show();
    while (!(FrmMain->FormPeer()->Active() && FrmMain->memInfo->Focused()))
        Step();

    const bench::TCycle cycle{
        [] { bench::PostClick(HandleOf(*FrmMain->btnGetProduct)); },
        &bench::ProductReady,
        [] { bench::PostClick(HandleOf(*bench::ShownProduct()->btnDone)); },
        [] { return bench::ProductFormsAlive() == 0; },
        &Step,
    };
    int result = bench::RunCycles(argc, argv, cycle);
    if (!bench::NameCameBack())
        result = 1;
    ui::Application->Shutdown();  // the end that Run would make
    return result;
}
