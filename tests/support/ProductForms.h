// Where the product forms are, asked of the core alone: shared by the tests of the forms and
// the cycle benchmarks.
#pragma once

#include <algorithm>
#include <typeinfo>

#include "forms/uFrmProduct.h"

namespace testsupport {

// A product form, or null. Its exact class, which no form derives from: the cycle benchmark
// asks this several times a cycle, and the plain Qt reference it is set beside holds its
// window in a member, so a search of the class hierarchy would be the harness's cost alone.
inline TFrmProduct* AsProduct(ui::TForm* form)
{
    return typeid(*form) == typeid(TFrmProduct) ? static_cast<TFrmProduct*>(form) : nullptr;
}

inline int ProductFormsAlive()
{
    const auto& forms = ui::Application->Forms();
    return static_cast<int>(std::count_if(
        forms.begin(), forms.end(), [](ui::TForm* form) { return AsProduct(form) != nullptr; }));
}

// The product form on screen, if any.
inline TFrmProduct* ShownProduct()
{
    for (ui::TForm* form : ui::Application->Forms())
        if (TFrmProduct* product = AsProduct(form); product != nullptr && product->Visible())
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
