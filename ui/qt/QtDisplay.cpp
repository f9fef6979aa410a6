#include "ui/qt/QtDisplay.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace ui::qt {

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread yet
    return value != nullptr ? value : "";
}

// The platforms Qt tries, in its order: QT_QPA_PLATFORM ("wayland;xcb", each name possibly
// with ":options"), else Wayland when the session or WAYLAND_DISPLAY names it, and X11.
std::vector<std::string> PlatformsToTry()
{
    std::string list = Env("QT_QPA_PLATFORM");
    if (list.empty()) {
        const bool wayland =
            Env("XDG_SESSION_TYPE") == "wayland" || !Env("WAYLAND_DISPLAY").empty();
        list = wayland ? "wayland;xcb" : "xcb";
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, end - start);
        name = name.substr(0, name.find(':'));
        if (!name.empty())
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

bool XDisplayAnswers(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// What libwayland connects to: WAYLAND_DISPLAY (default wayland-0) in XDG_RUNTIME_DIR, or
// an absolute path.
std::string WaylandSocket(const std::string& display)
{
    if (!display.empty() && display.front() == '/')
        return display;
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    return runtime.empty() ? "" : runtime + "/" + display;
}

bool UnixSocketAnswers(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The socket API takes every address as a sockaddr.
    const auto* generic =
        reinterpret_cast<const sockaddr*>(&address);  // NOLINT(*-reinterpret-cast)
    const bool answers = connect(fd, generic, sizeof address) == 0;
    close(fd);
    return answers;
}

// Why one platform could not be opened, in the user's terms.
std::string WhyNot(const std::string& platform)
{
    if (platform == "xcb") {
        const std::string display = Env("DISPLAY");
        if (display.empty())
            return "DISPLAY is not set";
        if (!XDisplayAnswers(display))
            return "the X display " + display + " cannot be reached";
        return "Qt could not start on the X display " + display;
    }
    if (platform.rfind("wayland", 0) == 0) {
        if (!Env("WAYLAND_SOCKET").empty())
            return "Qt could not start on the Wayland socket that WAYLAND_SOCKET names";
        const std::string display =
            Env("WAYLAND_DISPLAY").empty() ? "wayland-0" : Env("WAYLAND_DISPLAY");
        const std::string socket = WaylandSocket(display);
        if (socket.empty())
            return "XDG_RUNTIME_DIR is not set, where the Wayland display " + display + " would be";
        if (!UnixSocketAnswers(socket))
            return "the Wayland display " + display + " cannot be reached (" + socket + ")";
        return "Qt could not start on the Wayland display " + display +
               " (its Wayland support is the package qt6-wayland)";
    }
    return "Qt's platform " + platform + " could not be started";
}

std::string WhyNoDisplay()
{
    if (Env("QT_QPA_PLATFORM").empty() && Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty())
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::string reasons;
    for (const std::string& platform : PlatformsToTry()) {
        const std::string reason = WhyNot(platform);
        if (reasons.find(reason) == std::string::npos)
            reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    return reasons;
}

// What Qt says while its application object starts: held back, because when no platform
// opens it ends in a fatal message (and abort) that our one line replaces.
struct THeldMessage {
    QtMsgType Type;
    std::string File, Function, Category;
    int Line;
    QString Text;
};

std::mutex gHeldMutex;
std::vector<THeldMessage> gHeld;
QtMessageHandler gPrevious = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const std::string line = std::string(program_invocation_short_name) +
                                 ": cannot open a display: " + WhyNoDisplay() + "\n";
        std::fputs(line.c_str(), stderr);
        std::_Exit(EXIT_FAILURE);  // nothing of the program has started yet
    }
    const std::lock_guard<std::mutex> lock(gHeldMutex);
    gHeld.push_back({type, context.file != nullptr ? context.file : "",
                     context.function != nullptr ? context.function : "",
                     context.category != nullptr ? context.category : "", context.line, text});
}

// The socket that Qt's Wayland connection uses: Qt keeps its wl_display to itself, but the
// socket is the one whose peer is the compositor's socket. Qt opened it among the first.
int WaylandConnectionSocket(const std::string& compositor)
{
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_un peer{};
        socklen_t size = sizeof peer;
        // The socket API takes every address as a sockaddr.
        auto* generic = reinterpret_cast<sockaddr*>(&peer);  // NOLINT(*-reinterpret-cast)
        if (getpeername(fd, generic, &size) == 0 && peer.sun_family == AF_UNIX &&
            size > offsetof(sockaddr_un, sun_path) && compositor == std::string(peer.sun_path))
            return fd;
    }
    return -1;
}

// The display connection that Qt opened, as the watch below checks it.
struct TConnection {
    std::string Name;               // what the line says: "the X display :1"
    xcb_connection_t* X = nullptr;  // on X11
    int WaylandSocket = -1;         // on Wayland
};

TConnection gConnection;

TConnection ConnectionOf(const QGuiApplication& application)
{
    TConnection connection;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        if (const auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>()) {
            connection.X = x11->connection();
            connection.Name = "the X display " + Env("DISPLAY");
        }
    } else if (platform.startsWith(QLatin1String("wayland")) && Env("WAYLAND_SOCKET").empty()) {
        const std::string display =
            Env("WAYLAND_DISPLAY").empty() ? "wayland-0" : Env("WAYLAND_DISPLAY");
        connection.WaylandSocket = WaylandConnectionSocket(WaylandSocket(display));
        connection.Name = "the Wayland display " + display;
    }
    return connection;
}

bool ConnectionLost()
{
    if (gConnection.X != nullptr)
        return xcb_connection_has_error(gConnection.X) != 0;
    if (gConnection.WaylandSocket < 0)
        return false;
    // The compositor's end closed: it has gone, or it dropped us.
    pollfd state{gConnection.WaylandSocket, 0, 0};
    return poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

// Qt says why before it ends the process when the connection breaks, so every message of a
// warning or worse is the moment to look at the connection.
void WatchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && ConnectionLost()) {
        // Qt's event thread and the main thread may both notice: one line, from the first.
        static std::atomic<bool> ending{false};
        if (ending.exchange(true))
            for (;;)
                pause();
        const std::string line = std::string(program_invocation_short_name) +
                                 ": the connection to " + gConnection.Name + " was lost\n";
        std::fputs(line.c_str(), stderr);
        std::_Exit(EXIT_FAILURE);
    }
    gPrevious(type, context, text);
}

// The atoms that an owned window needs, asked for once per run and both at once: every
// InternAtom is a round trip to the X server.
struct TOwnedAtoms {
    xcb_atom_t State = XCB_ATOM_NONE;
    xcb_atom_t SkipTaskbar = XCB_ATOM_NONE;
};

xcb_intern_atom_cookie_t InternAtom(xcb_connection_t* connection, const char* name)
{
    return xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
}

xcb_atom_t AtomReply(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);  // NOLINT(cppcoreguidelines-no-malloc): xcb allocates replies with malloc
    return atom;
}

const TOwnedAtoms& OwnedAtoms(xcb_connection_t* connection)
{
    static const TOwnedAtoms atoms = [connection] {
        const auto state = InternAtom(connection, "_NET_WM_STATE");
        const auto skipTaskbar = InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
        TOwnedAtoms found;
        found.State = AtomReply(connection, state);
        found.SkipTaskbar = AtomReply(connection, skipTaskbar);
        return found;
    }();
    return atoms;
}

}  // namespace

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv)
{
    gPrevious = qInstallMessageHandler(&HoldMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(gPrevious);
    std::vector<THeldMessage> held;
    {
        const std::lock_guard<std::mutex> lock(gHeldMutex);
        held.swap(gHeld);
    }
    for (const THeldMessage& message : held) {
        const QMessageLogContext context(message.File.c_str(), message.Line,
                                         message.Function.c_str(), message.Category.c_str());
        gPrevious(message.Type, context, message.Text);
    }
    gConnection = ConnectionOf(*application);
    qInstallMessageHandler(&WatchMessage);
    return application;
}

void CloseApplication(std::unique_ptr<QApplication> application)
{
    qInstallMessageHandler(gPrevious);
    gConnection = {};
    application.reset();
}

bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void MarkSkipTaskbar(const QWidget& window)
{
    if (!OnX11())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    const auto handle = static_cast<xcb_window_t>(window.internalWinId());
    const TOwnedAtoms& atoms = OwnedAtoms(connection);
    if (handle == XCB_WINDOW_NONE || atoms.State == XCB_ATOM_NONE ||
        atoms.SkipTaskbar == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, handle, atoms.State, XCB_ATOM_ATOM, 32, 1,
                        &atoms.SkipTaskbar);
    xcb_flush(connection);
}

}  // namespace ui::qt
