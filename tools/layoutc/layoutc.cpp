// The layout compiler: reads a form's stored layout text and writes what the build needs of
// it, the compiled form as a header that the form's module includes, and the layout as JSON
// for the tools that make the web page.
//
//   layoutc [--header FILE] [--name IDENTIFIER] [--text-name IDENTIFIER] [--json FILE]
//           [--binary FILE] LAYOUT.form
//
// --text-name puts the text itself into the header too, under that name, for the tests that
// read a layout both ways; --binary writes the compiled form as it is (the fuzzer's seeds).
//
// A layout that does not read is reported as "LAYOUT.form:line: message", as the program
// would report it, and nothing is written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ui/Exceptions.h"
#include "ui/LayoutText.h"
#include "ui/LayoutWriter.h"

namespace {

int Usage()
{
    std::cerr << "usage: layoutc [--header FILE] [--name IDENTIFIER] [--text-name IDENTIFIER] "
                 "[--json FILE] [--binary FILE] LAYOUT.form\n";
    return 2;
}

// The bytes as a string literal, split into lines: printable ASCII as itself (names stay
// readable), every other byte as a three-digit octal escape, which cannot run into the next.
std::string Literal(const std::string& bytes)
{
    std::string out = "    \"";
    std::size_t column = 0;
    for (unsigned char c : bytes) {
        if (column >= 72) {
            out += "\"\n    \"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
            column += 1;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
            column += 4;
        }
    }
    return out + "\"";
}

std::string Constant(const std::string& name, const std::string& bytes)
{
    return "constexpr char " + name + "Bytes[] =\n" + Literal(bytes) +
           ";\nconstexpr std::string_view " + name + "(" + name + "Bytes, sizeof " + name +
           "Bytes - 1);\n";
}

std::string Header(const std::string& source, const std::string& name, const std::string& bytes,
                   const std::string& textName, const std::string& text)
{
    return "// Made by the build from " + source +
           " (tools/layoutc); edit that file, not this one.\n"
           "#pragma once\n"
           "#include <string_view>\n"
           "namespace {\n"
           "// The compiled layout (ui/LayoutReader.h), read by the form's ReadLayout.\n" +
           Constant(name, bytes) + (textName.empty() ? "" : Constant(textName, text)) +
           "}  // namespace\n";
}

void JsonString(std::ostream& out, std::u16string_view text)
{
    out << '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool paired =
            high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (c == '"' || c == '\\') {
            out << '\\' << static_cast<char>(c);
        } else if (c == '\n') {
            out << "\\n";
        } else if (c == '\r') {
            out << "\\r";
        } else if (c == '\t') {
            out << "\\t";
        } else if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029 ||
                   (c >= 0xD800 && c <= 0xDFFF && !paired)) {
            // An unpaired surrogate too, as itself: JSON.parse gives back the very text.
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out << escape;
        } else if (paired) {
            out << ui::ToUtf8(text.substr(i, 2));
            ++i;
        } else {
            out << ui::ToUtf8(text.substr(i, 1));
        }
    }
    out << '"';
}

void JsonName(std::ostream& out, const std::string& name)
{
    // Names are ASCII letters, digits, '_' and '.': nothing to escape.
    out << '"' << name << '"';
}

void JsonValue(std::ostream& out, const ui::TLayoutValue& value)
{
    using TKind = ui::TLayoutValue::TKind;
    switch (value.Kind) {
    case TKind::Integer: out << "{\"integer\":" << value.Integer << "}"; break;
    case TKind::String:
        out << "{\"string\":";
        JsonString(out, value.Text);
        out << "}";
        break;
    case TKind::Identifier:
        out << "{\"identifier\":";
        JsonName(out, value.Identifier);
        out << "}";
        break;
    case TKind::Set:
        out << "{\"set\":[";
        for (std::size_t i = 0; i < value.SetItems.size(); ++i) {
            out << (i > 0 ? "," : "");
            JsonName(out, value.SetItems[i]);
        }
        out << "]}";
        break;
    case TKind::List:
        out << "{\"list\":[";
        for (std::size_t i = 0; i < value.Items.size(); ++i) {
            out << (i > 0 ? "," : "");
            JsonValue(out, value.Items[i]);
        }
        out << "]}";
        break;
    }
}

void JsonObject(std::ostream& out, const ui::TLayoutObject& object)
{
    out << "{\"name\":";
    JsonName(out, object.Name);
    out << ",\"class\":";
    JsonName(out, object.ClassName);
    out << ",\"line\":" << object.Line << ",\"properties\":[";
    for (std::size_t i = 0; i < object.Properties.size(); ++i) {
        const ui::TLayoutProperty& property = object.Properties[i];
        out << (i > 0 ? "," : "") << "{\"name\":";
        JsonName(out, property.Name);
        out << ",\"line\":" << property.Line << ",\"value\":";
        JsonValue(out, property.Value);
        out << "}";
    }
    out << "],\"children\":[";
    for (std::size_t i = 0; i < object.Children.size(); ++i) {
        out << (i > 0 ? "," : "");
        JsonObject(out, object.Children[i]);
    }
    out << "]}";
}

// Written beside the target and renamed onto it, so a failed run leaves no half a file; left
// alone when it already holds this, so that what includes it is not built again for nothing.
bool WriteFile(const std::string& path, const std::string& content)
{
    {
        std::ifstream existing(path, std::ios::binary);
        std::stringstream held;
        held << existing.rdbuf();
        if (existing && held.str() == content)
            return true;
    }
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) {
            std::cerr << "layoutc: cannot write " << temporary << "\n";
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::cerr << "layoutc: cannot write " << path << "\n";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string header;
    std::string json;
    std::string binary;
    std::string name = "kLayout";
    std::string textName;
    std::string input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* option = arg == "--header"      ? &header
                              : arg == "--json"      ? &json
                              : arg == "--name"      ? &name
                              : arg == "--text-name" ? &textName
                              : arg == "--binary"    ? &binary
                                                     : nullptr;
        if (option != nullptr && i + 1 < argc)
            *option = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && input.empty())
            input = arg;
        else
            return Usage();
    }
    if (input.empty() || (header.empty() && json.empty() && binary.empty()))
        return Usage();

    std::ifstream in(input, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "layoutc: cannot read " << input << "\n";
        return 1;
    }
    // Errors name the layout as the program names it: by its file name.
    const std::string layoutName = input.substr(input.find_last_of("/\\") + 1);
    try {
        const ui::TLayoutObject root = ui::ParseLayoutText(layoutName, text.str());
        const std::string compiled = ui::WriteCompiledLayout(layoutName, root);
        if (!header.empty() &&
            !WriteFile(header, Header(layoutName, name, compiled, textName, text.str())))
            return 1;
        if (!binary.empty() && !WriteFile(binary, compiled))
            return 1;
        if (!json.empty()) {
            std::ostringstream out;
            JsonObject(out, root);
            out << "\n";
            if (!WriteFile(json, out.str()))
                return 1;
        }
    } catch (const ui::ELayoutError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
