// What both cycle benchmarks ask of the forms, through the core alone: which product window
// is shown, whether it is ready for the confirm, and whether the name came back.
#pragma once

#include <cstdio>

#include "forms/uFrmMain.h"
#include "forms/uFrmProduct.h"

namespace bench {

inline TFrmProduct* ShownProduct()
{
    for (ui::TForm* form : ui::Application->Forms())
        if (auto* product = dynamic_cast<TFrmProduct*>(form);
            product != nullptr && product->Visible())
            return product;
    return nullptr;
}

// The product window is shown and active, with its edit focused.
inline bool ProductReady()
{
    TFrmProduct* product = ShownProduct();
    return product != nullptr && product->FormPeer()->Active() && product->edtProduct->Focused();
}

// After the cycles: the main form shows the name that every product window offered.
inline bool NameCameBack()
{
    if (FrmMain->edtProduct->Text() == u"数控车床001")
        return true;
    std::fprintf(stderr, "the name did not come back\n");
    return false;
}

}  // namespace bench
