// The stored layout reader: what it accepts, and that it refuses everything else by name.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "uFrmMain.both.h"
#include "uFrmProduct.both.h"
#include "ui/Exceptions.h"
#include "ui/Forms.h"
#include "ui/LayoutReader.h"
#include "ui/LayoutText.h"
#include "ui/LayoutWriter.h"
#include "ui/StdCtrls.h"

namespace {

// The compiled form of a layout's text, as the build makes it.
std::string Compiled(std::string_view name, std::string_view text)
{
    return ui::WriteCompiledLayout(name, ui::ParseLayoutText(name, text));
}

// The message of the layout error that `read` raises; a failure of the test when it raises none.
std::string LayoutErrorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const ui::ELayoutError& e) {
        return ui::ToUtf8(e.Message());
    }
    ADD_FAILURE() << "accepted";
    return {};
}

class TSample : public ui::TForm {
public:
    ui::TEdit* edtName = nullptr;
    ui::TButton* btnGo = nullptr;
    ui::TMemo* memNotes = nullptr;
    int clicks = 0;
    void btnGoClick(ui::TObject* /*Sender*/) { ++clicks; }

    TSample() : ui::TForm(nullptr) {}
    void Read(std::string_view text)
    {
        ui::ReadLayoutText(*this, StaticClass(), Published(), "sample.form", text);
    }
    // As a form's constructor reads its layout: parsed once per name, built every time.
    void ReadStored(std::string_view name, std::string_view text)
    {
        ui::ReadStoredLayout(*this, StaticClass(), Published(), name, Compiled(name, text));
    }

    static const ui::TPublished& Published()
    {
        static const ui::TPublished published = ui::TPublished("TSample")
                                                    .Field("edtName", &TSample::edtName)
                                                    .Field("btnGo", &TSample::btnGo)
                                                    .Field("memNotes", &TSample::memNotes)
                                                    .Method<&TSample::btnGoClick>("btnGoClick");
        return published;
    }
};

constexpr std::string_view kGood = R"(object Sample: TSample
  Caption = 'It''s ' + #25968#25511 + 'ok'
  ClientWidth = 200
  ClientHeight = 100
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = [fsBold, fsItalic]
  // a comment
  object edtName: TEdit
    Left = -5
    Top = 7
    Text = ''
    TabOrder = 1
  end
  object btnGo: TButton
    Caption = '确定'
    OnClick = btnGoClick
    TabOrder = 0
  end
  object memNotes: TMemo
    Lines = (
      'one'
      ''
      'three'#13'x')
  end
end
)";

TEST(LayoutReader, ReadsEveryKindOfValue)
{
    TSample form;
    form.Read(kGood);
    EXPECT_EQ(form.Name(), u"Sample");
    EXPECT_EQ(form.Caption(), u"It's 数控ok");
    EXPECT_EQ(form.ClientWidth(), 200);
    EXPECT_EQ(form.Font().Styles,
              static_cast<int>(ui::TFontStyle::Bold) | static_cast<int>(ui::TFontStyle::Italic));
    ASSERT_NE(form.edtName, nullptr);
    ASSERT_NE(form.btnGo, nullptr);
    ASSERT_NE(form.memNotes, nullptr);
    EXPECT_EQ(form.edtName->Left(), -5);
    EXPECT_EQ(form.edtName->Parent(), &form);
    EXPECT_EQ(form.edtName->Owner(), &form);
    // Children follow the form's font unless they set their own.
    EXPECT_EQ(form.edtName->Font().Height, -11);
    EXPECT_EQ(form.btnGo->Caption(), u"确定");
    EXPECT_EQ(form.btnGo->TabOrder(), 0);
    EXPECT_EQ(form.edtName->TabOrder(), 1);
    EXPECT_EQ(form.memNotes->Lines(), (std::vector<ui::String>{u"one", u"", u"three", u"x"}));
    form.btnGo->Click();
    EXPECT_EQ(form.clicks, 1);
}

TEST(LayoutReader, RefusesBadLayoutsNamingTheLineAndTheName)
{
    const std::string head = "object Sample: TSample\n";
    const std::string children =
        "  object edtName: TEdit\n  end\n  object btnGo: TButton\n  end\n  object memNotes: "
        "TMemo\n  end\n";
    struct Case {
        std::string text;
        std::string expected;  // a part of the message after "sample.form:"
    };
    const std::vector<Case> cases = {
        {"", "1: expected 'object', found the end of the layout"},
        {"object Sample TSample\nend\n", "1: expected ':'"},
        {"object Sample: TOther\nend\n", "1: the layout is for 'TOther', not for 'TSample'"},
        {head + "  Caption = 'open\nend\n", "2: unterminated string"},
        {head + "  Caption = 'open", "2: unterminated string"},
        {head + "  Caption = 'it''", "2: unterminated string"},
        {head + "  Bogus = 1\n" + children + "end\n", "2: unknown property 'Bogus' of 'TSample'"},
        {head + "  Caption = 12\n" + children + "end\n", "2: TSample.Caption: expected a string"},
        {head + "  ClientWidth = 'wide'\n" + children + "end\n",
         "2: TSample.ClientWidth: expected an integer"},
        {head + "  ClientWidth = 99999999999\n", "2: integer out of range"},
        {head + "  Color = clPurple\n" + children + "end\n",
         "2: TSample.Color: unknown colour 'clPurple'"},
        {head + "  Caption = 'a'\n  Caption = 'b'\n" + children + "end\n",
         "3: property 'Caption' is set twice"},
        // Syntax first, then names used twice, then what building finds
        {head + "  Bogus = 1\n  Bogus = 2\n" + children + "end\n",
         "3: property 'Bogus' is set twice"},
        {head + "  Caption = 'a'\n  Caption = 'b'\n", "4: expected a property, 'object' or"},
        {head + children + "  Caption = 'late'\nend\n",
         "8: the property 'Caption' comes after a nested object"},
        {head + "  object edtName: TSpinEdit\n  end\nend\n", "2: unknown class 'TSpinEdit'"},
        {head + "  object edtOther: TEdit\n  end\nend\n",
         "2: unknown field 'edtOther' in 'TSample'"},
        {head + "  object edtName: TButton\n  end\nend\n",
         "2: the field 'edtName' is a 'TEdit', not a 'TButton'"},
        {head + "  object edtName: TEdit\n    OnClick = btnGoClik\n  end\nend\n",
         "3: TEdit.OnClick: unknown handler 'btnGoClik' in 'TSample'"},
        {head + "  object edtName: TEdit\n    Lines = ('a')\n  end\nend\n",
         "3: unknown property 'Lines' of 'TEdit'"},
        {head + "  object edtName: TEdit\n  end\n  object edtName: TEdit\n  end\nend\n",
         "4: a component named 'edtName' already exists"},
        {head + children, "8: expected a property, 'object' or 'end', found the end of the layout"},
        {head + children + "end\nend\n", "9: text after the end of the layout: 'end'"},
        {head + "  object edtName: TEdit\n  end\nend\n",
         "the layout has no component for the field 'btnGo'"},
        {head + "  Caption = 'a' +\n", "3: expected a string after '+'"},
        {head + "  Caption = #\n", "2: bad character code after '#'"},
        {head + "  Caption = #70000\n", "2: bad character code after '#'"},
        {head + "  Caption = \x01\n", "2: unexpected character '\\x01'"},
        {head + "  Font.Style = [fsBold fsItalic]\n", "2: expected ','"},
        {head + "  Font.Style = [fsShiny]\n" + children + "end\n",
         "2: TSample.Font.Style: unknown font style 'fsShiny'"},
        {head + "  object memNotes: TMemo\n    Lines = ('a' 3)\n  end\nend\n",
         "3: TMemo.Lines: expected a string"},
        {head + "  object memNotes: TMemo\n    Lines = ('a'\n", "4: unterminated list"},
        {head + "  ClientWidth = 12px\n", "2: malformed number '12p'"},
        {head + std::string(40, '('), "2: expected a property"},
        {head + "  Caption = " + std::string(40, '('), "2: values nested too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSample form;
        const std::string message = LayoutErrorOf([&] { form.Read(c.text); });
        EXPECT_EQ(message.rfind("sample.form:", 0), 0U) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
}

TEST(LayoutReader, AStoredLayoutBuildsEachFormOfItsOwn)
{
    TSample first;
    TSample second;
    first.ReadStored("stored.form", kGood);
    second.ReadStored("stored.form", kGood);
    ASSERT_NE(second.btnGo, nullptr);
    EXPECT_NE(second.btnGo, first.btnGo);
    EXPECT_EQ(second.btnGo->Owner(), &second);
    EXPECT_EQ(second.Caption(), first.Caption());
    EXPECT_EQ(second.memNotes->Lines(), first.memNotes->Lines());
    // each form's handler is bound to that form
    second.btnGo->Click();
    EXPECT_EQ(second.clicks, 1);
    EXPECT_EQ(first.clicks, 0);

    // the same name with another text is that text's layout
    std::string renamed(kGood);
    renamed.replace(renamed.find("'ok'"), 4, "'new'");
    TSample third;
    third.ReadStored("stored.form", renamed);
    EXPECT_EQ(third.Caption(), u"It's 数控new");

    // a broken layout fails the same way every time, naming the line, not only the first
    const std::string broken = "object Sample: TSample\n  Bogus = 1\nend\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
        TSample form;
        EXPECT_EQ(LayoutErrorOf([&] { form.ReadStored("broken-stored.form", broken); }),
                  "broken-stored.form:2: unknown property 'Bogus' of 'TSample'");
    }
}

// The build's compiled layouts hold what their texts say, and the compiled form keeps every
// kind of value exactly, lines included.
TEST(LayoutReader, StoredLayoutsReadTheSameBothWays)
{
    struct Layout {
        std::string_view name;
        std::string_view text;
        std::string_view compiled;
    };
    const Layout stored[] = {
        {"uFrmMain.form", kuFrmMainText, kuFrmMainCompiled},
        {"uFrmProduct.form", kuFrmProductText, kuFrmProductCompiled},
    };
    for (const Layout& layout : stored) {
        SCOPED_TRACE(layout.name);
        const ui::TLayoutObject text = ui::ParseLayoutText(layout.name, layout.text);
        EXPECT_GE(text.Children.size(), 3U);
        EXPECT_EQ(ui::ReadCompiledLayout(layout.name, layout.compiled), text);
    }

    const std::string sample = std::string(kGood).insert(
        kGood.find("  ClientWidth"),
        "  Hint = '\xF0\x9F\x98\x80' + #55296 + 'a''b'\n  Tag = -2147483648\n  Big = 21474836479\n"
        "  Nested = (1 (2 [x]) ('s'))\n");
    const ui::TLayoutObject parsed = ui::ParseLayoutText("sample.form", sample);
    ASSERT_EQ(parsed.Properties.at(1).Name, "Hint");
    EXPECT_EQ(parsed.Properties.at(1).Value.Text,
              u"\U0001F600\xD800"
              u"a'b");
    EXPECT_EQ(ui::ReadCompiledLayout("sample.form", Compiled("sample.form", sample)), parsed);
}

// The compiled layout is read from the program's own bytes, yet a damaged one is refused, by
// the layout's name and what is wrong, never read in part.
TEST(LayoutReader, RefusesDamagedCompiledLayouts)
{
    // object A: TA / X = 1 / end, byte by byte
    const std::string head = std::string("PDLY") + '\x01';
    const std::string object = std::string(
                                   "\x01"
                                   "A"
                                   "\x02"
                                   "TA") +
                               "\x01\x01\x03";
    const std::string property = std::string(
                                     "\x01\x01"
                                     "X"
                                     "\x02") +
                                 '\0' + '\x02';
    const std::string good = head + object + property + '\0';
    ASSERT_EQ(ui::ReadCompiledLayout("a.form", good).Properties.at(0).Value.Integer, 1);

    struct Case {
        std::string bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", "it does not start as one"},
        {"PDLX" + good.substr(4), "it does not start as one"},
        {"object A: TA\nend\n", "it does not start as one"},
        {"PDLY\x02" + good.substr(5), "version 2, not 1"},
        {good + '\0', "bytes after its end"},
        {head + std::string("\x00", 1) + object.substr(2) + property + '\0', "a name's length"},
        {head + "\x09"
                "A",
         "a name's length"},
        {head +
             "\x01"
             "1" +
             object.substr(2) + property + '\0',
         "a malformed name"},
        {head +
             "\x02"
             "A." +
             object.substr(2) + property + '\0',
         "a malformed name"},
        {head + object.substr(0, 5) + std::string("\x00", 1) + object.substr(6) + property + '\0',
         "a line out of range"},
        {head + object + "\xFF\xFF\xFF\xFF\x0F", "a count past its end"},
        {head + object +
             "\x01\x01"
             "X"
             "\x02\x07\x02" +
             '\0',
         "a value of unknown kind"},
        {head + object +
             "\x01\x01"
             "X"
             "\x02\x01\x05"
             "a" +
             '\0',
         "a count past its end"},
        {head + object +
             "\x01\x01"
             "X"
             "\x02" +
             '\0' + std::string(10, '\xFF') + '\x01',
         "a number too large"},
        {head + object +
             "\x01\x01"
             "X"
             "\x02" +
             '\0',
         "it ends early"},
        {head + object +
             "\x02\x01"
             "X"
             "\x02" +
             '\0' +
             "\x02\x01"
             "X"
             "\x03" +
             '\0' + "\x04" + '\0',
         "a.form:3: property 'X' is set twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const std::string message =
            LayoutErrorOf([&] { ui::ReadCompiledLayout("a.form", c.bytes); });
        EXPECT_EQ(message.rfind("a.form:", 0), 0U) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }

    // Cut anywhere, a real layout is refused as damaged
    const std::string compiled = Compiled("sample.form", kGood);
    for (std::size_t size = 0; size < compiled.size(); ++size) {
        const std::string message =
            LayoutErrorOf([&] { ui::ReadCompiledLayout("sample.form", compiled.substr(0, size)); });
        ASSERT_EQ(message.rfind("sample.form: the compiled layout is damaged at byte ", 0), 0U)
            << size << ": " << message;
    }

    // Nesting that the text could not have written
    ui::TLayoutObject deep = ui::ParseLayoutText("a.form", "object A: TA\nend\n");
    for (int depth = 0; depth < ui::kMaxLayoutDepth; ++depth) {
        ui::TLayoutObject outer = deep;
        outer.Children = {std::move(deep)};
        deep = std::move(outer);
    }
    deep.Children.at(0).Name = "B";  // one name of its own, or the names are caught first
    EXPECT_NE(LayoutErrorOf([&] {
                  ui::ReadCompiledLayout("a.form", ui::WriteCompiledLayout("a.form", deep));
              }).find("objects nested too deeply"),
              std::string::npos);
    ui::TLayoutObject list = ui::ParseLayoutText("a.form", "object A: TA\n  X = 1\nend\n");
    for (int depth = 0; depth <= ui::kMaxLayoutDepth; ++depth) {
        ui::TLayoutValue outer;
        outer.Kind = ui::TLayoutValue::TKind::List;
        outer.Items = {std::move(list.Properties[0].Value)};
        list.Properties[0].Value = std::move(outer);
    }
    EXPECT_NE(LayoutErrorOf([&] {
                  ui::ReadCompiledLayout("a.form", ui::WriteCompiledLayout("a.form", list));
              }).find("values nested too deeply"),
              std::string::npos);
}

}  // namespace

namespace {

class TBrokenForm : public ui::TForm {
public:
    explicit TBrokenForm(ui::TComponent* AOwner) : ui::TForm(AOwner)
    {
        static const ui::TPublished published("TBrokenForm");
        static const std::string compiled =
            Compiled("broken.form", "object Broken: TBrokenForm\n  Wrong = 1\nend\n");
        ReadLayout(published, "broken.form", compiled);
    }
};

TEST(LayoutReader, AFormThatCannotBeBuiltLeavesNothingBehind)
{
    TBrokenForm* reference = nullptr;
    const auto formsBefore = ui::Application->Forms().size();
    EXPECT_EQ(LayoutErrorOf([&] { ui::Application->CreateForm(reference); }),
              "broken.form:2: unknown property 'Wrong' of 'TBrokenForm'");
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(ui::Application->Forms().size(), formsBefore);
    EXPECT_EQ(ui::Application->ComponentCount(), 0);
    EXPECT_EQ(ui::Application->MainForm(), nullptr);
}

}  // namespace
