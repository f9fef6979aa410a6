// The product window: the user types a product name and confirms it. The window knows
// nothing of whoever opened it; the name leaves only through OnGetSelectedProduct.
#pragma once

#include "ui/Forms.h"
#include "ui/StdCtrls.h"

// The selection event: a routine bound to an object, taking the product name.
using TOnGetSelectedProduct = ui::TEvent<ui::String>;

class TFrmProduct : public ui::TForm {
public:  // published: bound by name from the stored layout
    ui::TEdit* edtProduct = nullptr;
    ui::TButton* btnDone = nullptr;
    ui::TLabel* Label1 = nullptr;
    void btnDoneClick(ui::TObject* Sender);

private:
    TOnGetSelectedProduct FOnGetSelectedProduct;
    void DoGetSelectedProduct(ui::String AProduct);
    void SetOnGetSelectedProduct(TOnGetSelectedProduct AValue);

public:
    explicit TFrmProduct(ui::TComponent* AOwner);

    // One subscriber at most: writing replaces the earlier one.
    ui::TProperty<TFrmProduct, TOnGetSelectedProduct, &TFrmProduct::FOnGetSelectedProduct,
                  &TFrmProduct::SetOnGetSelectedProduct>
        OnGetSelectedProduct{this};
};
