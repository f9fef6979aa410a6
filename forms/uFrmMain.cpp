#include "forms/uFrmMain.h"

#include <memory>

#include "forms/uFrmMain.form.h"  // kLayout: the stored layout, compiled by the build
#include "forms/uFrmProduct.h"

TFrmMain* FrmMain = nullptr;

namespace {
const ui::TPublished Published = ui::TPublished("TFrmMain")
                                     .Field("memInfo", &TFrmMain::memInfo)
                                     .Field("btnGetProduct", &TFrmMain::btnGetProduct)
                                     .Field("edtProduct", &TFrmMain::edtProduct)
                                     .Field("Label1", &TFrmMain::Label1)
                                     .Method<&TFrmMain::btnGetProductClick>("btnGetProductClick");
}  // namespace

TFrmMain::TFrmMain(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    ReadLayout(Published, "uFrmMain.form", kLayout);
}

void TFrmMain::btnGetProductClick(ui::TObject* /*Sender*/)
{
    // A fresh product window for each request, freed on every way out of this block.
    const auto frmProduct = std::make_unique<TFrmProduct>(nullptr);
    frmProduct->OnGetSelectedProduct = ui::Bind<&TFrmMain::HandleSelectedProduct>(this);
    frmProduct->ShowModal();  // the name arrives through the event, not as the result
}

void TFrmMain::HandleSelectedProduct(ui::String AProduct)
{
    edtProduct->SetText(AProduct);
}
