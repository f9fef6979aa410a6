#include "ui/qt/QtWidgetSet.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

#include "ui/StdCtrls.h"
#include "ui/qt/QtDisplay.h"
#include "ui/qt/QtPeers.h"
#include "ui/qt/QtString.h"

namespace ui {

std::unique_ptr<TWidgetSet> CreateWidgetSet()
{
    return std::make_unique<qt::QtWidgetSet>();
}

namespace qt {

namespace {
// The program reads no command line; Qt still wants one that outlives the application.
int gArgc = 1;
char gProgramName[] = "ProductDemo";
char* gArgv[] = {gProgramName, nullptr};

QIcon ApplicationIcon()
{
    // MAINICON, embedded as Qt resources beside the executable's other data.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 256}) {
        const QString file = QStringLiteral(":/res/icon/MAINICON-%1.png").arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

QWidget* WindowOf(TFormPeer* peer)
{
    auto* holder = dynamic_cast<QtWidgetHolder*>(peer);
    return holder != nullptr ? holder->Widget() : nullptr;
}
}  // namespace

QtWidgetSet::QtWidgetSet()
{
    if (QApplication::instance() == nullptr)
        FApplication = OpenApplication(gArgc, gArgv);
    QApplication::setQuitOnLastWindowClosed(false);  // the core ends the program, not Qt
    // Ties the windows to the installed desktop entry and its icon (Wayland needs it).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.productdemo.ProductDemo"));
    QApplication::setWindowIcon(ApplicationIcon());
}

QtWidgetSet::~QtWidgetSet() = default;

std::unique_ptr<TFormPeer> QtWidgetSet::CreateForm(TForm& form, TFormPeer* owner)
{
    return std::make_unique<QtFormPeer>(form, dynamic_cast<QtFormPeer*>(owner));
}

std::unique_ptr<TControlPeer> QtWidgetSet::CreateLabel(TLabel& label, TFormPeer& parent)
{
    return std::make_unique<QtLabelPeer>(label, WindowOf(&parent));
}

std::unique_ptr<TControlPeer> QtWidgetSet::CreateEdit(TEdit& edit, TFormPeer& parent)
{
    return std::make_unique<QtEditPeer>(edit, WindowOf(&parent));
}

std::unique_ptr<TControlPeer> QtWidgetSet::CreateButton(TButton& button, TFormPeer& parent)
{
    return std::make_unique<QtButtonPeer>(button, WindowOf(&parent));
}

std::unique_ptr<TControlPeer> QtWidgetSet::CreateMemo(TMemo& memo, TFormPeer& parent)
{
    return std::make_unique<QtMemoPeer>(memo, WindowOf(&parent));
}

void QtWidgetSet::HandleMessage()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtWidgetSet::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtWidgetSet::WakeUp()
{
    // Any posted event ends a wait in HandleMessage.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::User));
}

void QtWidgetSet::ShowErrorBox(const String& title, const String& text, TFormPeer* owner)
{
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok,
                    WindowOf(owner));
    box.setTextFormat(Qt::PlainText);  // a message is shown as it is, never as markup
    box.exec();
}

int QtWidgetSet::LayoutPixelsPerInch() const
{
    // Qt scales device-independent pixels to the screen itself (Xft.dpi / 96 on X11).
    return 96;
}

int QtWidgetSet::ScreenPixelsPerInch() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 96;
    return qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio());
}

String QtWidgetSet::ExeName() const
{
    return FromQString(QCoreApplication::applicationFilePath());
}

}  // namespace qt
}  // namespace ui
