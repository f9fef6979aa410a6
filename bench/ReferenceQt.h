// The yardstick for the benchmarks: the same two windows written straight on Qt 6 Widgets, as
// a Qt programmer would, with the same controls, texts, geometry and font, and no layer. Its
// programs: reference_qt_startup.cpp (ends right after the main window's first paint) and
// reference_qt_cycles.cpp (open-confirm cycles, as bench_cycles runs them), each built with no
// more than it uses.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>

namespace reference {

inline QFont WindowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

// Owned by the main window, as the program's product window is: a dialog to Qt, so that the
// window manager is told the owner (WM_TRANSIENT_FOR) and keeps the window in front of it. Its
// frame is the program's too: title, system menu, minimise, maximise and close boxes.
class ProductWindow : public QWidget {
public:
    ProductWindow(QWidget* owner, std::function<void(const QString&)> selected)
        : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
          FSelected(std::move(selected))
    {
        setWindowTitle(QStringLiteral("FrmProduct"));
        setFont(WindowFont());
        resize(307, 264);
        label = new QLabel(QStringLiteral("请输入产品名称："), this);
        label->setTextFormat(Qt::PlainText);
        label->move(56, 56);
        label->adjustSize();
        edit = new QLineEdit(QStringLiteral("数控车床001"), this);
        edit->setGeometry(56, 75, 121, 21);
        button = new QPushButton(QStringLiteral("确定"), this);
        button->setGeometry(77, 131, 75, 25);
        connect(button, &QPushButton::clicked, this, [this] {
            FSelected(edit->text());
            FLoop.quit();
        });
    }

    // Modal until confirmed; then hidden, and the window that opened it is active again.
    void ShowModal()
    {
        setWindowModality(Qt::ApplicationModal);
        show();
        activateWindow();
        edit->setFocus();
        edit->selectAll();
        FLoop.exec();
        hide();
        parentWidget()->activateWindow();
    }

    QLabel* label;
    QLineEdit* edit;
    QPushButton* button;

private:
    std::function<void(const QString&)> FSelected;
    QEventLoop FLoop;
};

class MainWindow : public QWidget {
public:
    MainWindow()
    {
        setWindowTitle(QStringLiteral("FrmMain"));
        setFont(WindowFont());
        resize(278, 390);
        label = new QLabel(QStringLiteral("产品名称："), this);
        label->setTextFormat(Qt::PlainText);
        label->move(32, 56);
        label->adjustSize();
        // NOLINTNEXTLINE(cppcoreguidelines-prefer-member-initializer): children in tab order
        memo = new QPlainTextEdit(this);
        memo->setPlainText(QStringLiteral(
            "Zephrel入门004  by Morvane\n\n1.FrmMain 单向引用 FrmProduct\n\n2.FrmProduct 不准引用 "
            "FrmMain\n\n"
            "3.用事件把\u201C结果\u201D传到 FrmMain 来\n\n4.此为面向对象之基础\n\n5.需要请私M"));
        memo->setTabChangesFocus(true);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setGeometry(32, 160, 201, 201);
        button = new QPushButton(QStringLiteral("获取产品名称"), this);
        button->setGeometry(64, 94, 121, 35);
        edit = new QLineEdit(QStringLiteral("edtProduct"), this);
        edit->setGeometry(98, 53, 121, 21);
        setTabOrder(memo, button);
        setTabOrder(button, edit);
        memo->setFocus();
        connect(button, &QPushButton::clicked, this, [this] {
            product = std::make_unique<ProductWindow>(
                this, [this](const QString& name) { edit->setText(name); });
            product->ShowModal();
            product.reset();
        });
    }

    QLabel* label;
    QPlainTextEdit* memo;
    QPushButton* button;
    QLineEdit* edit;
    std::unique_ptr<ProductWindow> product;
};

// MAINICON, from the same resources as the program's.
inline QIcon ApplicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 256}) {
        const QString file = QStringLiteral(":/res/icon/MAINICON-%1.png").arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

// The main window shown and active, as the program starts.
inline void Show(MainWindow& window)
{
    window.show();
    window.activateWindow();
}

}  // namespace reference
