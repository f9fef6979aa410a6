// libFuzzer target for the stored layout's text reader: whatever the text, reading it either
// builds the form or fails with an ELayoutError that names the layout and a line of the text;
// it never crashes, hangs, leaks or throws anything else.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzForms.h"
#include "ui/Exceptions.h"
#include "ui/LayoutText.h"

namespace {

template <typename Sample>
void Read(std::string_view text)
{
    Sample form;
    try {
        ui::ReadLayoutText(form, ui::TForm::StaticClass(), Sample::Published(), kLayoutName, text);
    } catch (const ui::ELayoutError& e) {
        CheckMessage(ui::ToUtf8(e.Message()), text);
        return;
    } catch (const std::exception& e) {
        Fault(std::string("not an ELayoutError: ") + e.what());
    } catch (...) {
        Fault("not an exception at all");
    }
    // Read through: then every published field is bound.
    if (!form.Bound())
        Fault("a layout accepted with a field left unbound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Read<TMainSample>(text);
    Read<TProductSample>(text);
    return 0;
}
