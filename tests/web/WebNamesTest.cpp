// The numbers that the page and the program share, as the build writes them out from the
// program's enums: each name in WebDom.js's PD table has the value of the C++ enumerator of
// that name, and the page names no more of each kind than the program does.
#include <emscripten.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/web/WebWidgetSet.h"

namespace {

using namespace ui;
using namespace ui::web;

struct TName {
    const char* Page;  // the name in PD
    int Program;       // the enumerator's value
};

template <typename E>
TName Name(const char* page, E value)
{
    return {page, static_cast<int>(value)};
}

// What the page's script gives for `expression`, with PD, its table, in scope.
int PageInt(const std::string& expression)
{
    return emscripten_run_script_int(expression.c_str());
}

// PD[name], or -1 when the page has no such number.
int PageValue(const std::string& name)
{
    return PageInt("typeof PD['" + name + "'] == 'number' ? PD['" + name + "'] : -1");
}

// How many names in PD start with prefix and go on with a capital letter.
int PageCount(const std::string& prefix)
{
    return PageInt("Object.keys(PD).filter(function(key) { return key.startsWith('" + prefix +
                   "') && /^[A-Z]/.test(key.slice(" + std::to_string(prefix.size()) +
                   ")); }).length");
}

struct TNameSet {
    const char* What;
    std::vector<TName> Names;
    std::vector<const char*> Prefixes;  // where the page keeps this set's names
};

const std::vector<TNameSet>& NameSets()
{
    static const std::vector<TNameSet> sets = {
        {"events",
         {Name("kClick", TWebEvent::Click), Name("kClose", TWebEvent::Close),
          Name("kActivated", TWebEvent::Activated), Name("kFocus", TWebEvent::Focus),
          Name("kKey", TWebEvent::Key), Name("kTab", TWebEvent::Tab),
          Name("kCall", TWebEvent::Call), Name("kBoxOk", TWebEvent::BoxOk),
          Name("kActivateRequest", TWebEvent::ActivateRequest)},
         {}},
        {"keys",
         {Name("kKeyEnter", TKey::Enter), Name("kKeyEscape", TKey::Escape),
          Name("kKeySpace", TKey::Space), Name("kKeyTab", TKey::Tab),
          Name("kKeyOther", TKey::Other)},
         {"kKey"}},
        {"kinds of control",
         {Name("kLabel", TWebControl::Label), Name("kEdit", TWebControl::Edit),
          Name("kButton", TWebControl::Button), Name("kMemo", TWebControl::Memo)},
         {}},
        {"colours",
         {Name("kColorBtnFace", TColor::clBtnFace), Name("kColorWindow", TColor::clWindow),
          Name("kColorWindowText", TColor::clWindowText), Name("kColorBtnText", TColor::clBtnText),
          Name("kColorGrayText", TColor::clGrayText), Name("kColorHighlight", TColor::clHighlight),
          Name("kColorHighlightText", TColor::clHighlightText)},
         {"kColor"}},
        {"font styles",
         {Name("kBold", TFontStyle::Bold), Name("kItalic", TFontStyle::Italic),
          Name("kUnderline", TFontStyle::Underline), Name("kStrikeOut", TFontStyle::StrikeOut)},
         {}},
    };
    return sets;
}

TEST(WebNames, EachNameHasTheProgramsValueOnThePage)
{
    for (const TNameSet& set : NameSets())
        for (const TName& name : set.Names)
            EXPECT_EQ(PageValue(name.Page), name.Program) << set.What << ": PD." << name.Page;
}

TEST(WebNames, ThePageNamesNoMoreThanTheProgram)
{
    for (const TNameSet& set : NameSets())
        for (const char* prefix : set.Prefixes) {
            int named = 0;
            for (const TName& name : set.Names)
                named += std::string(name.Page).rfind(prefix, 0) == 0 ? 1 : 0;
            EXPECT_EQ(PageCount(prefix), named) << set.What << ": PD." << prefix << "...";
        }
}

}  // namespace
