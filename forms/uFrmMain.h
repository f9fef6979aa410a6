// The main window. It opens a product window on request and shows the name that comes
// back through the product window's event; the dependency runs from here to there only.
#pragma once

#include "ui/Forms.h"
#include "ui/StdCtrls.h"

class TFrmMain : public ui::TForm {
public:  // published: bound by name from the stored layout
    ui::TMemo* memInfo = nullptr;
    ui::TButton* btnGetProduct = nullptr;
    ui::TEdit* edtProduct = nullptr;
    ui::TLabel* Label1 = nullptr;
    void btnGetProductClick(ui::TObject* Sender);

private:
    void HandleSelectedProduct(ui::String AProduct);

public:
    explicit TFrmMain(ui::TComponent* AOwner);
};

extern TFrmMain* FrmMain;
