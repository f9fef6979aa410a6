// What the process holds of the system, read the same way before and after a soak.
#pragma once

namespace soak {

struct TUsage {
    long ResidentKb = -1;     // resident memory; -1 where it cannot be read
    long NativeWindows = -1;  // the toolkit's windows and widgets alive
    long UserObjects = -1;    // Windows: USER and GDI handles of the process (GetGuiResources)
    long GdiObjects = -1;
};

// Made by the backend the soak is linked with.
TUsage Usage();

}  // namespace soak
