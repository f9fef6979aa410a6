/* The Win32 reference as a program that ships: the two windows (bench/ReferenceWin32.h) and
   the message loop, nothing of the benchmarks. Built as C and, the same source, as C++, with
   the program's flags, for the size of ProductDemo.exe beside them. */
#include "bench/ReferenceWin32.h"

int main(void)
{
    CreateMainWindow();
    while (Step()) {
    }
    DestroyMainWindow();
    return 0;
}
