// The core's small pieces: text conversion, bound events, ownership, and the rules behind
// the error box and the application's title.
#include <gtest/gtest.h>

#include "ui/Event.h"
#include "ui/Forms.h"
#include "ui/Property.h"
#include "ui/StdCtrls.h"
#include "ui/UString.h"

namespace {

TEST(Text, ConvertsBetweenUtf8AndUtf16)
{
    struct Case {
        std::string utf8;
        ui::String utf16;
    };
    for (const Case& c :
         std::vector<Case>{{"", u""},
                           {"abc", u"abc"},
                           {"数控车床001", u"数控车床001"},
                           {"\xF0\xA0\x80\x8B\xF0\x9F\x98\x80", u"\U0002000B\U0001F600"},
                           {std::string("nul\0in", 6), ui::String(u"nul\0in", 6)}}) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(ui::FromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(ui::ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Text, ReplacesWhatCannotBeConverted)
{
    EXPECT_EQ(ui::FromUtf8("a\xFF"
                           "b"),
              u"a\uFFFDb");
    // One replacement for each bad sequence.
    EXPECT_EQ(ui::FromUtf8("\xC0\xAF"), u"\uFFFD");          // overlong
    EXPECT_EQ(ui::FromUtf8("\xED\xA0\x80"), u"\uFFFD");      // an encoded surrogate
    EXPECT_EQ(ui::FromUtf8("\xF4\x90\x80\x80"), u"\uFFFD");  // beyond U+10FFFF
    EXPECT_EQ(ui::FromUtf8("\xE6\x95"), u"\uFFFD");          // cut short
    EXPECT_EQ(ui::ToUtf8(ui::String(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(ui::ToUtf8(ui::String(1, u'\xDC00')), "\xEF\xBF\xBD");
}

// A long text converts whole, and the result holds about what it needs: the conversion's
// buffer is sized for the longest result (three bytes for each UTF-16 unit, a unit for each
// byte), and a name typed to 100,000 characters must not keep three times that.
TEST(Text, ConvertsLongTextsIntoStringsOfTheirSize)
{
    const ui::String ascii(100000, u'a');
    const std::string asciiUtf8 = ui::ToUtf8(ascii);
    EXPECT_EQ(asciiUtf8, std::string(100000, 'a'));
    EXPECT_LE(asciiUtf8.capacity(), 2 * asciiUtf8.size());

    ui::String chinese;
    for (int i = 0; i < 30000; ++i)
        chinese += u"数😀";
    const std::string chineseUtf8 = ui::ToUtf8(chinese);
    EXPECT_EQ(chineseUtf8.size(), 30000U * 7);
    const ui::String back = ui::FromUtf8(chineseUtf8);
    EXPECT_EQ(back, chinese);
    EXPECT_LE(back.capacity(), 2 * back.size());
}

struct Target {
    std::vector<ui::String> got;
    void Take(ui::String AValue) { got.push_back(AValue); }
    void Other(ui::String AValue) { got.push_back(u"other:" + AValue); }
};

TEST(Event, BindsARoutineToAnObject)
{
    ui::TEvent<ui::String> unassigned;
    EXPECT_FALSE(unassigned.Assigned());
    Target a;
    Target b;
    const auto toA = ui::Bind<&Target::Take>(&a);
    const auto toB = ui::Bind<&Target::Take>(&b);
    EXPECT_TRUE(toA.Assigned());
    EXPECT_EQ(toA.Data(), &a);
    EXPECT_NE(toA, toB);
    EXPECT_NE(toA, ui::Bind<&Target::Other>(&a));
    EXPECT_EQ(toA, ui::Bind<&Target::Take>(&a));
    const auto copy = toA;
    copy(u"x");
    toB(u"y");
    EXPECT_EQ(a.got, std::vector<ui::String>{u"x"});
    EXPECT_EQ(b.got, std::vector<ui::String>{u"y"});
}

class Counted : public ui::TComponent {
public:
    Counted(ui::TComponent* owner, int& alive) : ui::TComponent(owner), FAlive(alive) { ++FAlive; }
    ~Counted() override { --FAlive; }

private:
    int& FAlive;
};

TEST(Component, OwnerFreesWhatItOwns)
{
    int alive = 0;
    auto* root = new Counted(nullptr, alive);
    auto* child = new Counted(root, alive);
    new Counted(child, alive);
    auto* early = new Counted(root, alive);
    EXPECT_EQ(alive, 4);
    EXPECT_EQ(root->ComponentCount(), 2);
    delete early;  // leaves its owner
    EXPECT_EQ(root->ComponentCount(), 1);
    EXPECT_EQ(root->Component(0), child);
    delete root;
    EXPECT_EQ(alive, 0);
}

TEST(ErrorBox, AppendsAFullStopUnlessTheMessageEndsAtOrBelowIt)
{
    struct Case {
        ui::String message, shown;
    };
    for (const Case& c : std::vector<Case>{{u"", u""},
                                           {u"Failed", u"Failed."},
                                           {u"Failed.", u"Failed."},
                                           {u"Why?", u"Why?."},  // '?' is above '.'
                                           {u"Wow!", u"Wow!"},   // '!' is below it
                                           {u"a-", u"a-"},
                                           {u"a/", u"a/."},
                                           {u"space ", u"space "},
                                           {u"失败", u"失败."},
                                           {u"\U0001F600", u"\U0001F600."}}) {
        SCOPED_TRACE(ui::ToUtf8(c.message));
        EXPECT_EQ(ui::TApplication::ErrorBoxText(c.message), c.shown);
    }
}

TEST(Application, TitleComesFromTheProgramFileName)
{
    struct Case {
        ui::String path, title;
    };
    for (const Case& c :
         std::vector<Case>{{u"/usr/bin/ProductDemo", u"Productdemo"},
                           {u"C:\\Program Files\\Demo\\ProductDemo.exe", u"Productdemo"},
                           {u"Z:/build/ProductDemo.exe", u"Productdemo"},
                           {u"my.tool.v2.exe", u"my"},  // the first letter stays as it is
                           {u"MY.EXE", u"My"},
                           {u"ABC", u"Abc"},
                           {u"x", u"x"},
                           {u"", u""}}) {
        SCOPED_TRACE(ui::ToUtf8(c.path));
        EXPECT_EQ(ui::TApplication::TitleFromExeName(c.path), c.title);
    }
}

TEST(Scaling, RoundsToTheNearestPixel)
{
    EXPECT_EQ(ui::MulDiv(121, 144, 96), 182);
    EXPECT_EQ(ui::MulDiv(278, 144, 96), 417);
    EXPECT_EQ(ui::MulDiv(-11, 144, 96), -17);
    EXPECT_EQ(ui::MulDiv(13, 120, 96), 16);
    EXPECT_EQ(ui::MulDiv(1 << 20, 480, 96), 5 << 20);
}

}  // namespace

// The label that names an edit for a screen reader: the nearest one to its left on its line,
// else the one right above it with nothing in between.
TEST(FocusLabel, IsTheLabelThatStandsBeforeTheEdit)
{
    struct Box {
        int left, top, width, height;
    };
    struct Case {
        const char* name;
        std::vector<Box> labels;
        std::vector<Box> others;  // buttons
        int expected;             // index into labels, -1 for none
    };
    const Box edit{100, 50, 120, 21};
    const std::vector<Case> cases = {
        {"left, same line", {{30, 54, 60, 13}}, {}, 0},
        {"above", {{100, 30, 96, 13}}, {}, 0},
        {"left wins over above", {{100, 30, 96, 13}, {30, 54, 60, 13}}, {}, 1},
        {"nearest on the left", {{0, 54, 20, 13}, {40, 54, 50, 13}}, {}, 1},
        {"nearest above", {{100, 0, 96, 13}, {100, 30, 96, 13}}, {}, 1},
        {"something between", {{100, 0, 96, 13}}, {{100, 20, 75, 25}}, -1},
        {"to the right", {{230, 54, 60, 13}}, {}, -1},
        {"below", {{100, 80, 60, 13}}, {}, -1},
        {"left, other line", {{30, 100, 60, 13}}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TWinControl parent(nullptr);
        auto place = [&](ui::TControl* control, const Box& b) {
            control->SetParent(&parent);
            control->SetBounds(b.left, b.top, b.width, b.height);
            return control;
        };
        std::vector<ui::TLabel*> labels;
        for (const Box& b : c.labels) {
            auto* label = new ui::TLabel(&parent);
            labels.push_back(label);
            place(label, b);
        }
        for (const Box& b : c.others)
            place(new ui::TButton(&parent), b);
        auto* target = new ui::TEdit(&parent);
        place(target, edit);
        EXPECT_EQ(target->FocusLabel(), c.expected < 0 ? nullptr : labels[c.expected]);
    }
}

// A label shows its parent's colour, also when that changes, until it is given its own; an
// edit has its own from the start.
TEST(Colour, AControlFollowsItsParentsColourUntilItHasItsOwn)
{
    ui::TWinControl parent(nullptr);
    parent.SetColor(ui::TColor::clWindow);
    auto* label = new ui::TLabel(&parent);
    label->SetParent(&parent);
    auto* edit = new ui::TEdit(&parent);
    edit->SetParent(&parent);
    EXPECT_EQ(label->Color(), ui::TColor::clWindow);
    EXPECT_TRUE(label->ParentColor());
    EXPECT_FALSE(edit->ParentColor());

    parent.SetColor(ui::TColor::clHighlight);
    EXPECT_EQ(label->Color(), ui::TColor::clHighlight);
    EXPECT_EQ(edit->Color(), ui::TColor::clWindow);

    label->SetColor(ui::TColor::clBtnFace);
    parent.SetColor(ui::TColor::clWindow);
    EXPECT_EQ(label->Color(), ui::TColor::clBtnFace);
    EXPECT_FALSE(label->ParentColor());
}
