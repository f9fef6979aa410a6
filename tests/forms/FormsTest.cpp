// The two forms as a user meets them, on the backend this test is linked with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "tests/support/MainFormFixture.h"
#include "tests/support/MemoLines.h"
#include "ui/Exceptions.h"
#include "ui/LayoutText.h"
#include "ui/LayoutWriter.h"

using testsupport::ProductFormsAlive;
using testsupport::ProductReady;
using testsupport::ShownProduct;
using testsupport::TErrorBox;
using testsupport::TScript;

namespace {

const ui::String kDefaultProduct = u"数控车床001";

int Scaled(int value)
{
    return ui::MulDiv(value, ui::WidgetSet().LayoutPixelsPerInch(), 96);
}

class MainFormTest : public testsupport::TMainFormFixture {
protected:
    // Clicks btnGetProduct and runs `script` inside the product window's modal display; the
    // click returns once the display has ended.
    void OpenProduct(TScript& script)
    {
        script.Start();
        driver->Click(*FrmMain->btnGetProduct);
        RunUntil([&] { return script.Finished() || script.TimedOut(); });
        ASSERT_FALSE(script.TimedOut());
        RunUntil([] { return ShownProduct() == nullptr && ProductFormsAlive() == 0; });
    }
};

TEST_F(MainFormTest, StartsWithTheStoredLayout)
{
    EXPECT_EQ(ui::Application->Forms().size(), 1U);
    EXPECT_EQ(ui::Application->MainForm(), FrmMain);
    EXPECT_EQ(FrmMain->Caption(), u"FrmMain");
    EXPECT_EQ(FrmMain->ClientWidth(), Scaled(278));
    EXPECT_EQ(FrmMain->ClientHeight(), Scaled(390));
    EXPECT_EQ(FrmMain->edtProduct->Text(), u"edtProduct");
    EXPECT_EQ(FrmMain->Label1->Caption(), u"产品名称：");
    EXPECT_EQ(FrmMain->btnGetProduct->Caption(), u"获取产品名称");
    EXPECT_EQ(FrmMain->Font().Name, u"Tahoma");
    EXPECT_EQ(FrmMain->Font().Height, Scaled(-11));
    EXPECT_EQ(FrmMain->memInfo->Font().Height, Scaled(-11));

    struct Bounds {
        ui::TControl* control;
        int left, top, width, height;
    };
    for (const Bounds& b : {Bounds{FrmMain->memInfo, 32, 160, 201, 201},
                            Bounds{FrmMain->btnGetProduct, 64, 94, 121, 35},
                            Bounds{FrmMain->edtProduct, 98, 53, 121, 21}}) {
        SCOPED_TRACE(ui::ToUtf8(b.control->Name()));
        EXPECT_EQ(b.control->Left(), Scaled(b.left));
        EXPECT_EQ(b.control->Top(), Scaled(b.top));
        EXPECT_EQ(b.control->Width(), Scaled(b.width));
        EXPECT_EQ(b.control->Height(), Scaled(b.height));
    }
    // The label sizes itself to its caption but stays where it was put.
    EXPECT_EQ(FrmMain->Label1->Left(), Scaled(32));
    EXPECT_EQ(FrmMain->Label1->Top(), Scaled(56));
    EXPECT_GT(FrmMain->Label1->Width(), 0);

    std::vector<ui::String> lines;
    for (const std::string& line : testsupport::MemoLines())
        lines.push_back(ui::FromUtf8(line));
    EXPECT_EQ(FrmMain->memInfo->Lines(), lines);

    // The label before the edit names it for a screen reader.
    EXPECT_EQ(FrmMain->edtProduct->FocusLabel(), FrmMain->Label1);

    // The memo is first in tab order, so it has the focus.
    EXPECT_TRUE(FrmMain->memInfo->Focused());
    EXPECT_EQ(FrmMain->ActiveControl(), FrmMain->memInfo);
}

TEST_F(MainFormTest, ButtonOpensAFreshModalProductWindow)
{
    TScript script(*driver);
    script
        .Then(
            [&] {
                TFrmProduct* product = ShownProduct();
                EXPECT_EQ(ProductFormsAlive(), 1);
                EXPECT_EQ(product->Owner(), nullptr);
                EXPECT_TRUE(product->Modal());
                EXPECT_EQ(product->Caption(), u"FrmProduct");
                EXPECT_EQ(product->ClientWidth(), Scaled(307));
                EXPECT_EQ(product->ClientHeight(), Scaled(264));
                EXPECT_EQ(product->Label1->Caption(), u"请输入产品名称：");
                EXPECT_EQ(product->btnDone->Caption(), u"确定");
                EXPECT_EQ(product->edtProduct->Text(), kDefaultProduct);
                EXPECT_EQ(product->edtProduct->FocusLabel(), product->Label1);
                EXPECT_EQ(driver->SelectedText(*product->edtProduct), kDefaultProduct);
                EXPECT_TRUE(driver->IsOwnedBy(*product, *FrmMain));
                // Subscribed by the main form, bound to it.
                const TOnGetSelectedProduct handler = product->OnGetSelectedProduct;
                EXPECT_TRUE(handler.Assigned());
                EXPECT_EQ(handler.Data(), FrmMain);
                // The main window takes no input meanwhile.
                driver->Click(*FrmMain->btnGetProduct);
            },
            ProductReady)
        .Then([&] {
            EXPECT_EQ(ProductFormsAlive(), 1);
            EXPECT_TRUE(ShownProduct()->FormPeer()->Active());
            driver->CloseBox(*ShownProduct());
        });
    OpenProduct(script);
}

// Confirming by mouse, by Space and by Enter on the focused button.
TEST_F(MainFormTest, ConfirmCarriesTheTypedNameBack)
{
    struct Way {
        const char* name;
        bool byMouse;
        ui::TKey key;
    };
    for (const Way& way :
         {Way{"mouse", true, ui::TKey::Other}, Way{"space", false, ui::TKey::Space},
          Way{"enter", false, ui::TKey::Enter}}) {
        SCOPED_TRACE(way.name);
        const ui::String typed = u"车床 Lathe-" + ui::FromUtf8(way.name);
        TScript script(*driver);
        script.Then([&] { driver->Type(typed); }, ProductReady)
            .Then([&] {
                TFrmProduct* product = ShownProduct();
                EXPECT_EQ(product->edtProduct->Text(), typed);  // typing replaced the selection
                if (way.byMouse) {
                    driver->Click(*product->btnDone);
                } else {
                    driver->Key(ui::TKey::Tab);
                }
            })
            .Then([&] {
                if (!way.byMouse) {
                    EXPECT_TRUE(ShownProduct()->btnDone->Focused());
                    driver->Key(way.key);
                }
            });
        OpenProduct(script);
        EXPECT_EQ(FrmMain->edtProduct->Text(), typed);
        RunUntil([] { return FrmMain->FormPeer()->Active() && FrmMain->btnGetProduct->Focused(); });
    }
}

TEST_F(MainFormTest, NameArrivesUnchangedWhateverItHolds)
{
    const std::vector<ui::String> names = {
        u"",
        ui::String(100000, u'长'),
        u"\U0002000B\U0001F600 non-BMP",
        u"tab\there \x01\x1F\x7F bell\a",
        u"  spaces kept  ",
        u"\u202Eright-to-left override",
    };
    for (const ui::String& name : names) {
        SCOPED_TRACE(ui::ToUtf8(name.substr(0, 40)));
        TScript script(*driver);
        script.Then(
            [&] {
                // As a paste would put it there.
                ShownProduct()->edtProduct->SetText(name);
                driver->Click(*ShownProduct()->btnDone);
            },
            ProductReady);
        OpenProduct(script);
        EXPECT_EQ(FrmMain->edtProduct->Text(), name);
    }
}

// The same name delivered twice still replaces what the user typed in between: the window's
// text is what counts, not the text the program gave it last.
TEST_F(MainFormTest, SameNameAgainReplacesWhatWasTypedSince)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TScript script(*driver);
        script.Then([&] { driver->Click(*ShownProduct()->btnDone); }, ProductReady);
        OpenProduct(script);
        EXPECT_EQ(FrmMain->edtProduct->Text(), kDefaultProduct);
        if (round == 0) {
            driver->Click(*FrmMain->edtProduct);
            RunUntil([] { return FrmMain->edtProduct->Focused(); });
            driver->Type(u"typed over");
            RunUntil([] { return FrmMain->edtProduct->Text() != kDefaultProduct; });
        }
    }
}

// Close box, Enter in the edit, Esc: none of them confirms, and only the close box closes.
TEST_F(MainFormTest, ClosingOtherwiseChangesNothing)
{
    FrmMain->edtProduct->SetText(u"kept");
    TScript script(*driver);
    script
        .Then(
            [&] {
                driver->Type(u"不要");
                driver->Key(ui::TKey::Enter);
                driver->Key(ui::TKey::Escape);
            },
            ProductReady)
        .Then([&] {
            TFrmProduct* product = ShownProduct();
            ASSERT_NE(product, nullptr);
            EXPECT_TRUE(product->Modal());
            EXPECT_EQ(product->ModalResult(), ui::mrNone);
            EXPECT_EQ(FrmMain->edtProduct->Text(), u"kept");
            driver->CloseBox(*product);
        });
    OpenProduct(script);
    EXPECT_EQ(FrmMain->edtProduct->Text(), u"kept");
}

TEST_F(MainFormTest, EveryRequestStartsAfreshAndLeavesNoFormBehind)
{
    for (int i = 0; i < 20; ++i) {
        TScript script(*driver);
        script.Then(
            [&] {
                EXPECT_EQ(ShownProduct()->edtProduct->Text(), kDefaultProduct);
                EXPECT_EQ(ProductFormsAlive(), 1);
                driver->Type(u"第" + ui::FromUtf8(std::to_string(i)));
                if (i % 2 == 0)
                    driver->Click(*ShownProduct()->btnDone);
                else
                    driver->CloseBox(*ShownProduct());
            },
            ProductReady);
        OpenProduct(script);
        EXPECT_EQ(ProductFormsAlive(), 0);
        EXPECT_EQ(FrmMain->edtProduct->Text(), u"第" + ui::FromUtf8(std::to_string(i - i % 2)));
    }
}

// The user switched to another program; a click on the product window, or on the main window
// that it blocks, brings the product window back with the focus in its edit.
TEST_F(MainFormTest, AClickBringsTheProductWindowBackAfterTheUserSwitchedAway)
{
    // Inactive, or (in a page, whose windows stay as they were) without the focus.
    const auto away = [] { return ShownProduct() != nullptr && !ProductReady(); };
    TScript script(*driver);
    script.Then([&] { driver->SwitchAway(); }, ProductReady)
        .Then([&] { driver->ClickWindow(*ShownProduct()); }, away)
        .Then([&] { driver->SwitchAway(); }, ProductReady)
        .Then([&] { driver->ClickWindow(*FrmMain); }, away)
        .Then([&] { driver->Click(*ShownProduct()->btnDone); }, ProductReady);
    OpenProduct(script);
    EXPECT_EQ(FrmMain->edtProduct->Text(), kDefaultProduct);
}

// The end: every form goes once, the main form's owned ones and one without an owner alike,
// then the window system; after it nothing can make a window again.
TEST_F(MainFormTest, ShutdownDestroysEveryFormOnceThenTheWindowSystem)
{
    auto* unowned = new TFrmProduct(nullptr);
    unowned->Show();
    EXPECT_EQ(ui::Application->Forms().size(), 2U);
    ui::Application->Shutdown();
    FrmMain = nullptr;  // gone with its owner
    EXPECT_TRUE(ui::Application->Forms().empty());
    EXPECT_EQ(ui::Application->MainForm(), nullptr);
    EXPECT_THROW(ui::WidgetSet(), ui::EInvalidOperation);
    EXPECT_THROW(TFrmProduct(nullptr), ui::EInvalidOperation);
    ui::Application->Terminate();  // nothing left to wake
    ui::Application->Shutdown();   // and a second end finds nothing to destroy
}

// A control owns its peer and a form its window, and whichever goes first, nothing is left
// pointing at what has gone: each order in which the program can end them, with a product
// window that has one more control of each kind (build-asan/ runs this under AddressSanitizer
// and UBSan).
TEST_F(MainFormTest, PeersGoWithTheirControlsAndWindowsInEveryOrder)
{
    const auto productWindow = [] {
        auto* form = new TFrmProduct(nullptr);
        auto* memo = new ui::TMemo(form);
        memo->SetParent(form);
        memo->SetText(u"备注");
        (new ui::TLabel(form))->SetParent(form);
        form->Show();
        return form;
    };
    const auto settle = [&] {
        bool tick = false;
        driver->Post([&] { tick = true; }, 1);
        while (!tick)
            ui::Application->HandleMessage();
    };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the controls one by one, the label before the edit it names, then the window",
         [&] {
             TFrmProduct* form = productWindow();
             settle();
             while (form->ControlCount() > 0) {
                 delete form->Control(0);
                 settle();
             }
             EXPECT_TRUE(form->HandleAllocated());
             form->SetFocus();
             settle();
             delete form;
         }},
        {"the window with its controls on it", [&] { delete productWindow(); }},
        {"a control taken to a form without a window and back",
         [&] {
             TFrmProduct* form = productWindow();
             auto* bare = new ui::TForm(nullptr);
             ui::TEdit* edit = form->edtProduct;
             RunUntil([&] { return form->FormPeer()->Active(); });
             edit->SetFocus();
             RunUntil([&] { return edit->Focused(); });
             edit->SelectAll();
             driver->Type(u"键入");
             RunUntil([&] { return edit->Text() == u"键入"; });
             edit->SetParent(bare);
             EXPECT_FALSE(edit->HandleAllocated());
             EXPECT_EQ(edit->Text(), u"键入");  // what the user typed stays
             EXPECT_EQ(edit->Peer(), nullptr);
             edit->SelectAll();  // nothing to select, and nothing reached
             edit->SetText(u"无窗口");
             EXPECT_EQ(edit->Text(), u"无窗口");
             edit->SetParent(form);
             ASSERT_TRUE(edit->HandleAllocated());
             EXPECT_EQ(edit->Peer()->Text(), u"无窗口");
             settle();
             delete bare;
             delete form;
         }},
        {"a control on another window, freed by the form that owns it",
         [&] {
             TFrmProduct* owner = productWindow();
             TFrmProduct* other = productWindow();
             ui::TControl* memo = owner->Control(owner->ControlCount() - 2);
             memo->SetParent(other);
             EXPECT_TRUE(memo->HandleAllocated());
             const int count = other->ControlCount();
             delete owner;
             EXPECT_EQ(other->ControlCount(), count - 1);
             other->SetFocus();
             settle();
             delete other;
         }},
        {"the main window before the window it owns",
         [&] {
             TFrmProduct* form = productWindow();
             settle();
             delete FrmMain;
             FrmMain = nullptr;
             settle();
             EXPECT_TRUE(form->HandleAllocated());
             delete form;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        settle();
        EXPECT_EQ(ProductFormsAlive(), 0);
    }
}

#if GTEST_HAS_DEATH_TEST
// exit() from a handler inside the modal display ends the process with its code: nothing of
// the program runs at exit to tear the windows down while the toolkit ends itself.
TEST_F(MainFormTest, ExitInsideTheModalDisplayEndsWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TScript script(*driver);
            script.Then([] { std::exit(3); }, ProductReady).Start();
            driver->Click(*FrmMain->btnGetProduct);
            for (;;)  // where the click arrives later, as a message
                ui::Application->HandleMessage();
        },
        ::testing::ExitedWithCode(3), "");
}
#endif

// --- The product form on its own, with subscribers of the test's.

class ProductFormTest : public MainFormTest {
protected:
    struct Recorder {
        std::vector<ui::String> names;
        bool visibleWhenRaised = false;
        int resultWhenRaised = -1;
        TFrmProduct* form = nullptr;
        void Handle(ui::String AProduct)
        {
            names.push_back(AProduct);
            visibleWhenRaised = form->Visible();
            resultWhenRaised = form->ModalResult();
        }
    };

    int ShowAndConfirm(TFrmProduct& form)
    {
        TScript script(*driver);
        script.Then([&] { driver->Click(*form.btnDone); },
                    [&] { return form.FormPeer()->Active() && form.edtProduct->Focused(); });
        script.Start();
        const int result = form.ShowModal();
        EXPECT_TRUE(script.Finished());
        return result;
    }
};

// A label sizes itself to its caption in its font. Every product window's label is measured
// like the one before it; each must still get the size of what it shows.
TEST_F(ProductFormTest, EachLabelIsSizedToItsOwnCaptionAndFont)
{
    const std::unique_ptr<TFrmProduct> first(new TFrmProduct(nullptr));
    const std::unique_ptr<TFrmProduct> second(new TFrmProduct(nullptr));
    const ui::TLabel& shown = *first->Label1;
    ui::TLabel& label = *second->Label1;
    EXPECT_GT(shown.Width(), 0);
    EXPECT_EQ(label.Width(), shown.Width());
    EXPECT_EQ(label.Height(), shown.Height());

    label.SetCaption(shown.Caption() + shown.Caption());
    EXPECT_GT(label.Width(), shown.Width());
    label.SetCaption(shown.Caption());
    EXPECT_EQ(label.Width(), shown.Width());

    // the same caption in a font twice the size
    label.FontForWrite().Height = 2 * shown.Font().Height;
    label.FontChanged();
    label.SetCaption(shown.Caption());
    EXPECT_GT(label.Width(), shown.Width());
    EXPECT_GT(label.Height(), shown.Height());
}

TEST_F(ProductFormTest, RaisesTheEventWhileShownAndOnlyThenSetsTheResult)
{
    TFrmProduct form(nullptr);
    Recorder recorder{{}, false, -1, &form};
    form.OnGetSelectedProduct = ui::Bind<&Recorder::Handle>(&recorder);
    EXPECT_EQ(ShowAndConfirm(form), ui::mrOk);
    EXPECT_EQ(recorder.names, std::vector<ui::String>{kDefaultProduct});
    EXPECT_TRUE(recorder.visibleWhenRaised);
    EXPECT_EQ(recorder.resultWhenRaised, ui::mrNone);
    EXPECT_FALSE(form.Visible());
}

TEST_F(ProductFormTest, SubscribingTwiceKeepsTheSecondAndNoneIsFine)
{
    TFrmProduct form(nullptr);
    Recorder first{{}, false, -1, &form};
    Recorder second{{}, false, -1, &form};
    form.OnGetSelectedProduct = ui::Bind<&Recorder::Handle>(&first);
    form.OnGetSelectedProduct = ui::Bind<&Recorder::Handle>(&second);
    EXPECT_EQ(ShowAndConfirm(form), ui::mrOk);
    EXPECT_TRUE(first.names.empty());
    EXPECT_EQ(second.names.size(), 1U);

    TFrmProduct lonely(nullptr);
    EXPECT_FALSE(static_cast<TOnGetSelectedProduct>(lonely.OnGetSelectedProduct).Assigned());
    EXPECT_EQ(ShowAndConfirm(lonely), ui::mrOk);
}

// The window coming back to the front gives the edit its focus again: what the user typed
// stays as it was, not selected; only a new entry (by Tab) selects the whole text.
TEST_F(ProductFormTest, OnlyANewEntrySelectsTheText)
{
    TFrmProduct form(nullptr);
    std::optional<ui::String> afterReturn;
    std::optional<ui::String> afterTab;
    TScript script(*driver);
    script
        .Then([&] { driver->Type(u"abc"); },
              [&] { return form.FormPeer()->Active() && form.edtProduct->Focused(); })
        .Then([&] {
            // What a backend reports when the active window returns to the edit.
            ui::PeerEvents::FocusIn(*form.edtProduct, ui::TFocusReason::Other);
            afterReturn = driver->SelectedText(*form.edtProduct);
            driver->Key(ui::TKey::Tab);
        })
        .Then([&] { driver->Key(ui::TKey::Tab); }, [&] { return form.btnDone->Focused(); })
        .Then(
            [&] {
                afterTab = driver->SelectedText(*form.edtProduct);
                driver->CloseBox(form);
            },
            [&] { return form.edtProduct->Focused(); });
    script.Start();
    EXPECT_EQ(form.ShowModal(), ui::mrCancel);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(afterReturn, ui::String());
    EXPECT_EQ(afterTab, ui::String(u"abc"));
}

// A failing subscriber: the error box reports it, the window stays open and modal, and a
// second confirm works.
TEST_F(ProductFormTest, FailingSubscriberIsReportedAndTheWindowStays)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::optional<ui::String> shown;  // nullopt: no error box at all
    };
    const std::vector<Case> cases = {
        {"ours", [] { throw ui::Exception(u"名称无效"); }, u"名称无效."},
        {"std", [] { throw std::runtime_error("bad product"); }, u"bad product."},
        {"ends in a stop", [] { throw ui::Exception(u"Stopped."); }, u"Stopped."},
        {"ends below the stop", [] { throw ui::Exception(u"Why?!"); }, u"Why?!"},
        {"empty", [] { throw ui::Exception(u""); }, u""},
        {"not an exception", [] { throw 42; }, u"Unknown exception."},
        {"abort", [] { throw ui::EAbort(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Failing {
            const Case* failure = nullptr;
            int calls = 0;
            void Handle(ui::String /*AProduct*/)
            {
                if (++calls == 1)
                    failure->raise();
            }
        } subscriber{&c};
        TFrmProduct form(nullptr);
        form.OnGetSelectedProduct = ui::Bind<&Failing::Handle>(&subscriber);
        std::optional<TErrorBox> seen;
        TScript script(*driver);
        script.Then([&] { driver->Click(*form.btnDone); },
                    [&] { return form.FormPeer()->Active() && form.edtProduct->Focused(); });
        if (c.shown) {
            script.Then(
                [&] {
                    seen = driver->ErrorBox();
                    driver->DismissErrorBox();
                },
                [&] { return driver->ErrorBox().has_value(); });
        }
        script
            .Then(
                [&] {
                    EXPECT_FALSE(driver->ErrorBox().has_value());
                    EXPECT_TRUE(form.Visible());
                    EXPECT_TRUE(form.Modal());
                    EXPECT_EQ(form.ModalResult(), ui::mrNone);
                    driver->Click(*form.btnDone);
                },
                [&] { return !driver->ErrorBox().has_value() && subscriber.calls == 1; })
            .Start();
        EXPECT_EQ(form.ShowModal(), ui::mrOk);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(subscriber.calls, 2);
        if (c.shown) {
            ASSERT_TRUE(seen.has_value());
            EXPECT_EQ(seen->Title, ui::Application->Title());
            EXPECT_EQ(seen->Text, *c.shown);
            EXPECT_TRUE(seen->ErrorIcon);
            EXPECT_TRUE(seen->OkButtonOnly);
        }
    }
}

// --- Colours

// A layout in other colours than the program's: the window's background and text colour,
// which a label follows, and a label and an edit with colours of their own. The button takes
// the focus, so that no selection is drawn in the edit.
constexpr std::string_view kColourLayout = R"(object ColourForm: TColourForm
  Caption = 'Colours'
  ClientWidth = 220
  ClientHeight = 150
  Color = clWindow
  Font.Color = clGrayText
  Font.Height = -16
  Font.Name = 'Tahoma'
  object lblFollows: TLabel
    Left = 8
    Top = 8
    Caption = 'HHHH'
  end
  object lblOwn: TLabel
    Left = 8
    Top = 40
    Caption = 'HHHH'
    Color = clHighlight
    Font.Color = clHighlightText
  end
  object edtOwn: TEdit
    Left = 8
    Top = 72
    Width = 120
    Height = 26
    Color = clHighlight
    Font.Color = clHighlightText
    TabOrder = 1
    Text = 'HHHH'
  end
  object btnPlain: TButton
    Left = 140
    Top = 110
    Width = 72
    Height = 30
    Caption = 'OK'
    TabOrder = 0
  end
end
)";

class TColourForm : public ui::TForm {
public:
    ui::TLabel* lblFollows = nullptr;
    ui::TLabel* lblOwn = nullptr;
    ui::TEdit* edtOwn = nullptr;
    ui::TButton* btnPlain = nullptr;

    TColourForm() : ui::TForm(nullptr)
    {
        static const ui::TPublished published = ui::TPublished("TColourForm")
                                                    .Field("lblFollows", &TColourForm::lblFollows)
                                                    .Field("lblOwn", &TColourForm::lblOwn)
                                                    .Field("edtOwn", &TColourForm::edtOwn)
                                                    .Field("btnPlain", &TColourForm::btnPlain);
        // Compiled here as the build compiles the stored ones.
        static const std::string compiled = ui::WriteCompiledLayout(
            "colours.form", ui::ParseLayoutText("colours.form", kColourLayout));
        ReadLayout(published, "colours.form", compiled);
    }
};

// How far apart two colours are: the sum of their channels' differences.
int Distance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

// What a control's area shows: its most frequent colour, the background, and the one farthest
// from it, the text's ink.
struct TShown {
    std::uint32_t Background = 0;
    std::uint32_t Ink = 0;
};

TShown Shown(const testsupport::TPixels& pixels, const ui::TControl& control, int inset)
{
    std::map<std::uint32_t, int> counts;
    for (int y = control.Top() + inset; y < control.Top() + control.Height() - inset; ++y)
        for (int x = control.Left() + inset; x < control.Left() + control.Width() - inset; ++x)
            ++counts[pixels.At(x, y)];
    TShown shown;
    int most = 0;
    for (const auto& [color, count] : counts)
        if (count > most) {
            most = count;
            shown.Background = color;
        }
    shown.Ink = shown.Background;
    for (const auto& [color, count] : counts)
        if (Distance(color, shown.Background) > Distance(shown.Ink, shown.Background))
            shown.Ink = color;
    return shown;
}

// Each colour that a layout stores is drawn, in the window system's own colour of that name.
TEST_F(MainFormTest, ALayoutsColoursAreDrawnInTheSystemsColours)
{
    const auto system = [&](ui::TColor color) { return driver->SystemColor(color); };
    // Otherwise the pixels could not tell the colours apart.
    ASSERT_GT(Distance(system(ui::TColor::clGrayText), system(ui::TColor::clWindowText)), 120);
    ASSERT_GT(Distance(system(ui::TColor::clWindow), system(ui::TColor::clBtnFace)), 20);
    ASSERT_GT(Distance(system(ui::TColor::clHighlight), system(ui::TColor::clHighlightText)), 120);

    TColourForm form;
    form.Show();
    RunUntil([&] { return form.FormPeer()->Active() && form.btnPlain->Focused(); });
    const testsupport::TPixels pixels = driver->Capture(form);
    ASSERT_EQ(pixels.Width, form.ClientWidth());
    ASSERT_EQ(pixels.Height, form.ClientHeight());

    // The window's own background, where no control is.
    EXPECT_EQ(pixels.At(form.ClientWidth() - 4, 4), system(ui::TColor::clWindow));
    EXPECT_EQ(pixels.At(4, form.ClientHeight() - 4), system(ui::TColor::clWindow));
    const int tolerance = 60;  // the ink of a stem, smoothed at its edges
    struct Case {
        const char* name;
        const ui::TControl& control;
        int inset;  // the edit's border is the system's
        ui::TColor background;
        ui::TColor text;
    };
    for (const Case& c :
         {Case{"lblFollows", *form.lblFollows, 0, ui::TColor::clWindow, ui::TColor::clGrayText},
          Case{"lblOwn", *form.lblOwn, 0, ui::TColor::clHighlight, ui::TColor::clHighlightText},
          Case{"edtOwn", *form.edtOwn, 3, ui::TColor::clHighlight, ui::TColor::clHighlightText}}) {
        SCOPED_TRACE(c.name);
        const TShown shown = Shown(pixels, c.control, c.inset);
        EXPECT_EQ(shown.Background, system(c.background));
        EXPECT_LE(Distance(shown.Ink, system(c.text)), tolerance)
            << std::hex << shown.Ink << " for " << system(c.text);
    }
}

}  // namespace
