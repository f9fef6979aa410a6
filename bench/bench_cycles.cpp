// Open-confirm cycles in one process: the main form's button opens the product window, its
// button confirms, the window closes and is freed; see BenchSupport.h for the options.
#include "bench/BenchSupport.h"
#include "bench/ProductForms.h"
#include "ui/qt/QtPeers.h"

namespace {

QWidget* WidgetOf(const ui::TControl& control)
{
    return dynamic_cast<ui::qt::QtWidgetHolder*>(control.Peer())->Widget();
}

}  // namespace

int main(int argc, char** argv)
{
    ui::Application->Initialize();
    ui::Application->MainFormOnTaskBar = true;
    ui::Application->CreateForm(FrmMain);
    FrmMain->Show();
    bench::RunUntil([] { return FrmMain->FormPeer()->Active() && FrmMain->memInfo->Focused(); });

    const bench::TCycle cycle{
        [] { bench::Click(WidgetOf(*FrmMain->btnGetProduct)); },
        &bench::ProductReady,
        [] { bench::Click(WidgetOf(*bench::ShownProduct()->btnDone)); },
    };
    int result = bench::RunCycles(argc, argv, cycle);
    if (!bench::NameCameBack())
        result = 1;
    ui::Application->Shutdown();  // the end that Run would make
    return result;
}
