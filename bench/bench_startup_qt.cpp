// Start-up to the main window's first paint: the program's own four entry steps, then an end
// as soon as the main form has painted once. The product has no hook for this; the bench
// watches the Qt widget behind the form from outside.
#include "bench/BenchQt.h"
#include "tests/support/ProgramStart.h"
#include "ui/qt/QtPeers.h"

int main()
{
    testsupport::CreateMainForm();

    bench::TFirstPaint firstPaint;
    new bench::TFirstPaintWatch(FrmMain->FormPeer()->Holder().Widget(), [&] {
        firstPaint.Reached();
        ui::Application->Terminate();
    });

    ui::Application->Run();
    firstPaint.Print();
    return 0;
}
