// The program's entry: bring the main form to life and run until it is closed.
#include "forms/uFrmMain.h"

int main()
{
    ui::Application->Initialize();
    ui::Application->MainFormOnTaskBar = true;
    ui::Application->CreateForm(FrmMain);
    ui::Application->Run();
    return 0;
}
