// What both cycle benchmarks ask of the forms, through the core alone: the tests' questions
// of the product forms, and whether the name came back.
#pragma once

#include <cstdio>

#include "forms/uFrmMain.h"
#include "tests/support/ProductForms.h"

namespace bench {

using testsupport::ProductFormsAlive;
using testsupport::ProductReady;
using testsupport::ShownProduct;

// After the cycles: the main form shows the name that every product window offered.
inline bool NameCameBack()
{
    if (FrmMain->edtProduct->Text() == u"数控车床001")
        return true;
    std::fprintf(stderr, "the name did not come back\n");
    return false;
}

}  // namespace bench
