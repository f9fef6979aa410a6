// The window system beneath Qt: opening it (Qt's application object, or one plain line saying
// why not), and what Qt does not say to it by itself.
#pragma once

#include <memory>

class QApplication;
class QWidget;

namespace ui::qt {

// Makes Qt's application object on the platform that the environment names (QT_QPA_PLATFORM,
// else Wayland when WAYLAND_DISPLAY or the session names it, then X11). When none of them can be
// opened it prints one line on stderr saying which display could not be reached and ends the
// process with exit code 1, instead of Qt's abort and its advice to reinstall. What Qt says while
// it starts is passed on once it has started.
//
// While the application object lives, a lost connection to the display (the X server or the
// compositor gone, the connection killed by xkill) ends the process at once: one line on stderr
// naming the display, exit code 1, and nothing of the program or of Qt runs afterwards. Qt would
// call exit() from inside whatever loop is running, with every window still alive.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv);
// Stops watching the connection and destroys the application object.
void CloseApplication(std::unique_ptr<QApplication> application);

// Marks a window that has been made, before it is mapped, as one without a taskbar entry of its
// own (_NET_WM_STATE_SKIP_TASKBAR on X11; nothing elsewhere).
void MarkSkipTaskbar(const QWidget& window);

// Whether the windows are X11 ones. Only there does the window manager size a window from the
// base size that Qt sends it (WM_NORMAL_HINTS); Qt's offscreen platform has no size hints and
// says so on stderr for each window that is given one.
bool OnX11();

}  // namespace ui::qt
