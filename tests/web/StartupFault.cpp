// The program's forms in a program that fails once it has started: its main window is up and it
// has waited for the browser when an exception escapes main, or, with ?abort in the page's
// address, when it aborts. With ?handlers it runs on, and its handlers fail instead: each click
// on 获取产品名称 opens a product window whose subscriber fails on 确定, and the click's handler
// fails once that window is closed. tests/web/startup.mjs serves it in place of ProductDemo, to
// see what the page then says and that no window is left, or that the program goes on.
#include <emscripten.h>

#include <cstdlib>
#include <stdexcept>

#include "forms/uFrmMain.h"
#include "forms/uFrmProduct.h"
#include "ui/Exceptions.h"

struct TFailingHandlers {
    void GetProductClick(ui::TObject* /*Sender*/)
    {
        TFrmProduct form(nullptr);
        form.OnGetSelectedProduct = ui::Bind<&TFailingHandlers::Selected>(this);
        form.ShowModal();
        throw std::runtime_error("the test's handler fails here");
    }
    void Selected(ui::String /*AProduct*/)
    {
        throw ui::Exception(u"the test's subscriber fails here");
    }
};

int main()
{
    ui::Application->Initialize();
    ui::Application->CreateForm(FrmMain);
    if (emscripten_run_script_int("location.search == '?handlers'") != 0) {
        TFailingHandlers failing;
        FrmMain->btnGetProduct->OnClick = ui::Bind<&TFailingHandlers::GetProductClick>(&failing);
        ui::Application->Run();
        return 0;
    }
    FrmMain->Show();
    emscripten_sleep(20);
    if (emscripten_run_script_int("location.search == '?abort'") != 0)
        std::abort();
    throw std::runtime_error("the test's program fails here");
}
