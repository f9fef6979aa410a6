// libFuzzer target for the compiled layout's reader, which reads what the program carries:
// whatever the bytes, reading them either gives a layout, which then builds the form or fails
// naming a line, or fails as damaged; never a crash, a hang, a leak or another exception. What
// it accepts, written again, reads back the same.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzForms.h"
#include "ui/Exceptions.h"
#include "ui/LayoutReader.h"
#include "ui/LayoutWriter.h"

namespace {

// "fuzz.form: the compiled layout is damaged at byte N: ..." or "fuzz.form:<line>: ...".
void CheckMessage(const std::string& message)
{
    const std::string head = std::string(kLayoutName) + ":";
    if (message.compare(0, head.size(), head) != 0)
        Fault("message without the layout's name: " + message);
    const std::string_view damaged = " the compiled layout is damaged at byte ";
    if (message.compare(head.size(), damaged.size(), damaged) == 0)
        return;
    std::size_t end = head.size();
    while (end < message.size() && message[end] >= '0' && message[end] <= '9')
        ++end;
    if (end == head.size() || end - head.size() > 10 || message.compare(end, 2, ": ") != 0 ||
        message[head.size()] == '0')
        Fault("message without a line number: " + message);
}

template <typename Sample>
void Build(const ui::TLayoutObject& layout)
{
    Sample form;
    try {
        ui::BuildLayout(layout, form, ui::TForm::StaticClass(), Sample::Published(), kLayoutName);
    } catch (const ui::ELayoutError& e) {
        CheckMessage(ui::ToUtf8(e.Message()));
        return;
    } catch (const std::exception& e) {
        Fault(std::string("building: not an ELayoutError: ") + e.what());
    }
    if (!form.Bound())
        Fault("a layout accepted with a field left unbound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ui::TLayoutObject layout;
    try {
        layout = ui::ReadCompiledLayout(kLayoutName, bytes);
    } catch (const ui::ELayoutError& e) {
        CheckMessage(ui::ToUtf8(e.Message()));
        return 0;
    } catch (const std::exception& e) {
        Fault(std::string("reading: not an ELayoutError: ") + e.what());
    } catch (...) {
        Fault("reading: not an exception at all");
    }
    try {
        if (ui::ReadCompiledLayout(kLayoutName, ui::WriteCompiledLayout(kLayoutName, layout)) !=
            layout)
            Fault("written again, the layout reads back otherwise");
    } catch (const ui::ELayoutError& e) {
        Fault("written again, the layout does not read: " + ui::ToUtf8(e.Message()));
    }
    Build<TMainSample>(layout);
    Build<TProductSample>(layout);
    return 0;
}
