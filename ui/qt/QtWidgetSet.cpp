#include "ui/qt/QtWidgetSet.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QResource>

#include <cstring>

#include "ui/StdCtrls.h"
#include "ui/qt/QtDisplay.h"
#include "ui/qt/QtIconPixels.h"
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

// One of MAINICON's images, as the build decoded it (ui/qt/QtIconPixels.h); null if missing.
QImage IconImage(int size)
{
    const QResource resource(QStringLiteral(":/icon/MAINICON-%1.pixels").arg(size));
    const auto* data = resource.data();
    TIconPixelsHeader header{};
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        resource.size() < static_cast<qint64>(sizeof header))
        return {};
    std::memcpy(&header, data, sizeof header);
    const qint64 bytes = qint64{header.BytesPerLine} * header.Height;
    if (header.Magic != kIconPixelsMagic || resource.size() - qint64{sizeof header} != bytes ||
        header.Format <= QImage::Format_Invalid || header.Format >= QImage::NImageFormats)
        return {};
    // In place: the resource is part of the program's file. QImage wants its rows 4-byte
    // aligned; resources are laid out without that promise, so a misplaced one is copied.
    const uchar* bits = data + sizeof header;
    const QImage image(bits, static_cast<int>(header.Width), static_cast<int>(header.Height),
                       static_cast<qsizetype>(header.BytesPerLine),
                       static_cast<QImage::Format>(header.Format));
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the address's alignment
    const bool aligned = reinterpret_cast<quintptr>(bits) % 4 == 0;
    return aligned ? image : image.copy();
}

QIcon ApplicationIcon()
{
    // MAINICON, embedded beside the executable's other data already decoded: decoding its
    // PNGs took about 3 % of the program's start-up.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 256}) {
        const QImage image = IconImage(size);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QWidget* WindowOf(TFormPeer* peer)
{
    return peer != nullptr ? peer->Holder().Widget() : nullptr;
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

QtWidgetSet::~QtWidgetSet()
{
    if (FApplication)
        CloseApplication(std::move(FApplication));
}

std::unique_ptr<TFormPeer> QtWidgetSet::CreateForm(TForm& form, TFormPeer* owner)
{
    return std::make_unique<QtFormPeer>(form, owner != nullptr ? &FormOf(*owner) : nullptr);
}

std::unique_ptr<TControlPeer> QtWidgetSet::CreateLabel(TLabel& label, TFormPeer& parent)
{
    return std::make_unique<QtLabelPeer>(label, WindowOf(&parent));
}

std::unique_ptr<TEditPeer> QtWidgetSet::CreateEdit(TEdit& edit, TFormPeer& parent)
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

String QtWidgetSet::ExeName() const
{
    return FromQString(QCoreApplication::applicationFilePath());
}

}  // namespace qt
}  // namespace ui
