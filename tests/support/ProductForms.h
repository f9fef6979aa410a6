// Where the product forms are, asked of the core alone: shared by the tests of the forms and
// the cycle benchmarks.
#pragma once

#include <algorithm>

#include "forms/uFrmProduct.h"

namespace testsupport {

inline int ProductFormsAlive()
{
    const auto& forms = ui::Application->Forms();
    return static_cast<int>(std::count_if(forms.begin(), forms.end(), [](ui::TForm* form) {
        return dynamic_cast<TFrmProduct*>(form) != nullptr;
    }));
}

// The product form on screen, if any.
inline TFrmProduct* ShownProduct()
{
    for (ui::TForm* form : ui::Application->Forms())
        if (auto* product = dynamic_cast<TFrmProduct*>(form);
            product != nullptr && product->Visible())
            return product;
    return nullptr;
}

// The product form is on screen, active, with the focus in its edit box.
inline bool ProductReady()
{
    TFrmProduct* product = ShownProduct();
    return product != nullptr && product->FormPeer()->Active() && product->edtProduct->Focused();
}

}  // namespace testsupport
