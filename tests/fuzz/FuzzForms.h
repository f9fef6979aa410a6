// What both fuzz targets of the layout readers share: two sample forms with the published
// members of the program's own, so that the seeds (the stored layouts) read through to the
// end, the check of an error's message, and the window system that the readers never reach.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "ui/Classes.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/WidgetSet.h"

namespace {

constexpr std::string_view kLayoutName = "fuzz.form";

[[noreturn]] inline void Fault(const std::string& what)
{
    std::fprintf(stderr, "layout reader fault: %s\n", what.c_str());
    std::abort();
}

class TMainSample : public ui::TForm {
public:
    ui::TMemo* memInfo = nullptr;
    ui::TButton* btnGetProduct = nullptr;
    ui::TEdit* edtProduct = nullptr;
    ui::TLabel* Label1 = nullptr;
    void btnGetProductClick(ui::TObject* /*Sender*/) {}

    TMainSample() : ui::TForm(nullptr) {}
    bool Bound() const { return memInfo && btnGetProduct && edtProduct && Label1; }
    static const ui::TPublished& Published()
    {
        static const ui::TPublished published =
            ui::TPublished("TFrmMain")
                .Field("memInfo", &TMainSample::memInfo)
                .Field("btnGetProduct", &TMainSample::btnGetProduct)
                .Field("edtProduct", &TMainSample::edtProduct)
                .Field("Label1", &TMainSample::Label1)
                .Method<&TMainSample::btnGetProductClick>("btnGetProductClick");
        return published;
    }
};

class TProductSample : public ui::TForm {
public:
    ui::TEdit* edtProduct = nullptr;
    ui::TButton* btnDone = nullptr;
    ui::TLabel* Label1 = nullptr;
    void btnDoneClick(ui::TObject* /*Sender*/) {}

    TProductSample() : ui::TForm(nullptr) {}
    bool Bound() const { return edtProduct && btnDone && Label1; }
    static const ui::TPublished& Published()
    {
        static const ui::TPublished published =
            ui::TPublished("TFrmProduct")
                .Field("edtProduct", &TProductSample::edtProduct)
                .Field("btnDone", &TProductSample::btnDone)
                .Field("Label1", &TProductSample::Label1)
                .Method<&TProductSample::btnDoneClick>("btnDoneClick");
        return published;
    }
};

// "fuzz.form:<line>: ...", with a line that the text has.
inline void CheckMessage(const std::string& message, std::string_view text)
{
    const std::string head = std::string(kLayoutName) + ":";
    if (message.compare(0, head.size(), head) != 0)
        Fault("message without the layout's name: " + message);
    std::size_t end = head.size();
    while (end < message.size() && message[end] >= '0' && message[end] <= '9')
        ++end;
    if (end == head.size() || end - head.size() > 9 || message.compare(end, 2, ": ") != 0)
        Fault("message without a line number: " + message);
    const long line = std::stol(message.substr(head.size(), end - head.size()));
    long lines = 1;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    if (line < 1 || line > lines)
        Fault("line " + std::to_string(line) + " of a text of " + std::to_string(lines) +
              " lines: " + message);
}

}  // namespace

// The reader never reaches the window system: no peer exists before a form is shown.
std::unique_ptr<ui::TWidgetSet> ui::CreateWidgetSet()
{
    Fault("the reader asked for a window");
}
