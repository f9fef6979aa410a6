// The program's start as its entry makes it (ProductDemo.cpp), up to the run: shared by the
// tests of the forms and the benchmarks, which go on from there in their own ways.
#pragma once

#include "forms/uFrmMain.h"

namespace testsupport {

inline void CreateMainForm()
{
    ui::Application->Initialize();
    ui::Application->MainFormOnTaskBar = true;
    ui::Application->CreateForm(FrmMain);
}

// The main form as a user finds it once it is shown: active, with the focus in the memo.
inline bool MainFormReady()
{
    return FrmMain->FormPeer()->Active() && FrmMain->memInfo->Focused();
}

}  // namespace testsupport
