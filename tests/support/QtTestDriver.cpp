// The test driver on Qt: input enters through QWindowSystemInterface (QTest's window
// overloads), the same path as the window system's, so Qt's modality rules apply.
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

#include "tests/support/QtInput.h"
#include "tests/support/TestDriver.h"
#include "ui/qt/QtPeers.h"
#include "ui/qt/QtString.h"

namespace testsupport {

namespace {

QWidget* WidgetOf(const ui::TControl& control)
{
    ui::TPeer* peer = control.NativePeer();
    return peer != nullptr ? peer->Holder().Widget() : nullptr;
}

Qt::Key QtKey(ui::TKey key)
{
    switch (key) {
    case ui::TKey::Enter: return Qt::Key_Return;
    case ui::TKey::Escape: return Qt::Key_Escape;
    case ui::TKey::Space: return Qt::Key_Space;
    case ui::TKey::Tab: return Qt::Key_Tab;
    case ui::TKey::Other: break;
    }
    return Qt::Key_A;
}

class QtTestDriver : public TTestDriver {
public:
    void Post(std::function<void()> action, int delayMs) override
    {
        QTimer::singleShot(delayMs, qApp, std::move(action));
    }

    void Click(ui::TControl& control) override { ClickWidget(WidgetOf(control)); }

    void Key(ui::TKey key) override
    {
        QWindow* window = QGuiApplication::focusWindow();
        if (window != nullptr)
            QTest::keyClick(window, QtKey(key), {}, 1);
    }

    void Type(const ui::String& text) override
    {
        // An input method's commit: any Unicode arrives as it is, like a paste.
        QObject* target = QGuiApplication::focusObject();
        if (target == nullptr)
            return;
        QInputMethodEvent event;
        event.setCommitString(ui::qt::ToQString(text));
        QCoreApplication::sendEvent(target, &event);
    }

    void CloseBox(ui::TForm& form) override
    {
        // QWindow::close goes through the platform window, as the window manager's request does.
        WidgetOf(form)->windowHandle()->close();
    }

    void ClickWindow(ui::TForm& form) override
    {
        QWindow* window = WidgetOf(form)->windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(4, 4));
        // What a window manager does for a click on a window that is not active (offscreen
        // Qt has none).
        if (!window->isActive())
            window->requestActivate();
    }

    void SwitchAway() override
    {
        if (!FOtherProgram) {
            FOtherProgram = std::make_unique<QWidget>();
            FOtherProgram->setWindowTitle(QStringLiteral("Another program"));
            FOtherProgram->resize(200, 100);
        }
        FOtherProgram->show();
        FOtherProgram->activateWindow();
    }

    ui::String SelectedText(ui::TEdit& edit) override
    {
        auto* lineEdit = qobject_cast<QLineEdit*>(WidgetOf(edit));
        return lineEdit != nullptr ? ui::qt::FromQString(lineEdit->selectedText()) : ui::String();
    }

    std::optional<TErrorBox> ErrorBox() override
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return std::nullopt;
        TErrorBox info;
        info.Title = ui::qt::FromQString(box->windowTitle());
        info.Text = ui::qt::FromQString(box->text());
        info.ErrorIcon = box->icon() == QMessageBox::Critical;
        info.OkButtonOnly = box->buttons().size() == 1 && box->button(QMessageBox::Ok) != nullptr;
        return info;
    }

    void DismissErrorBox() override
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->button(QMessageBox::Ok) != nullptr)
            box->button(QMessageBox::Ok)->click();
    }

    bool IsOwnedBy(ui::TForm& form, ui::TForm& owner) override
    {
        QWidget* window = WidgetOf(form);
        QWidget* ownerWindow = WidgetOf(owner);
        return window != nullptr && ownerWindow != nullptr &&
               window->parentWidget() == ownerWindow && window->isWindow() &&
               (window->windowHandle() == nullptr ||
                window->windowHandle()->transientParent() == ownerWindow->windowHandle());
    }

    TPixels Capture(ui::TForm& form) override
    {
        // As the widget paints itself: offscreen Qt has no screen to read back.
        const QImage image = WidgetOf(form)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        TPixels pixels{image.width(), image.height(), {}};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels.Rgb.push_back(image.pixel(x, y) & 0xFFFFFFU);
        return pixels;
    }

    // The roles of the style's palette that Qt's Windows theme fills from these colours.
    std::uint32_t SystemColor(ui::TColor color) override
    {
        const QPalette palette = QApplication::palette();
        const auto rgb = [&](QPalette::ColorGroup group, QPalette::ColorRole role) {
            return static_cast<std::uint32_t>(palette.color(group, role).rgb() & 0xFFFFFFU);
        };
        switch (color) {
        case ui::TColor::clBtnFace: return rgb(QPalette::Active, QPalette::Window);
        case ui::TColor::clWindow: return rgb(QPalette::Active, QPalette::Base);
        case ui::TColor::clWindowText: return rgb(QPalette::Active, QPalette::WindowText);
        case ui::TColor::clBtnText: return rgb(QPalette::Active, QPalette::ButtonText);
        case ui::TColor::clGrayText: return rgb(QPalette::Disabled, QPalette::Text);
        case ui::TColor::clHighlight: return rgb(QPalette::Active, QPalette::Highlight);
        case ui::TColor::clHighlightText: return rgb(QPalette::Active, QPalette::HighlightedText);
        }
        return 0;
    }

private:
    std::unique_ptr<QWidget> FOtherProgram;
};

}  // namespace

std::unique_ptr<TTestDriver> CreateTestDriver()
{
    return std::make_unique<QtTestDriver>();
}

}  // namespace testsupport
