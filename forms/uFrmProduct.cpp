#include "forms/uFrmProduct.h"

#include "forms/uFrmProduct.form.h"  // kLayout: the stored layout, compiled by the build

namespace {
const ui::TPublished Published = ui::TPublished("TFrmProduct")
                                     .Field("edtProduct", &TFrmProduct::edtProduct)
                                     .Field("btnDone", &TFrmProduct::btnDone)
                                     .Field("Label1", &TFrmProduct::Label1)
                                     .Method<&TFrmProduct::btnDoneClick>("btnDoneClick");
}  // namespace

TFrmProduct::TFrmProduct(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    ReadLayout(Published, "uFrmProduct.form", kLayout);
}

void TFrmProduct::btnDoneClick(ui::TObject* /*Sender*/)
{
    const ui::String product = edtProduct->Text();
    DoGetSelectedProduct(product);
    // Only after the subscriber has returned: if it throws, the window stays open.
    SetModalResult(ui::mrOk);
}

void TFrmProduct::DoGetSelectedProduct(ui::String AProduct)
{
    if (FOnGetSelectedProduct.Assigned())
        FOnGetSelectedProduct(AProduct);
}

void TFrmProduct::SetOnGetSelectedProduct(TOnGetSelectedProduct AValue)
{
    FOnGetSelectedProduct = AValue;
}
