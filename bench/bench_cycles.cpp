// Open-confirm cycles in one process: the main form's button opens the product window, its
// button confirms, the window closes and is freed; see BenchSupport.h for the options.
#include "bench/BenchSupport.h"
#include "forms/uFrmMain.h"
#include "forms/uFrmProduct.h"
#include "ui/qt/QtPeers.h"

namespace {

QWidget* WidgetOf(const ui::TControl& control)
{
    return dynamic_cast<ui::qt::QtWidgetHolder*>(control.Peer())->Widget();
}

TFrmProduct* ShownProduct()
{
    for (ui::TForm* form : ui::Application->Forms())
        if (auto* product = dynamic_cast<TFrmProduct*>(form);
            product != nullptr && product->Visible())
            return product;
    return nullptr;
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
        [] {
            TFrmProduct* product = ShownProduct();
            return product != nullptr && product->FormPeer()->Active() &&
                   product->edtProduct->Focused();
        },
        [] { bench::Click(WidgetOf(*ShownProduct()->btnDone)); },
    };
    int result = bench::RunCycles(argc, argv, cycle);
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
