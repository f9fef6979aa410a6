// Usage on Linux: memory from /proc, widgets from Qt.
#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/soak/Usage.h"

namespace soak {

TUsage Usage()
{
    TUsage usage;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            usage.ResidentKb = std::strtol(line.c_str() + 6, nullptr, 10);
    usage.NativeWindows = static_cast<long>(QApplication::allWidgets().size());
    return usage;
}

}  // namespace soak
