// Thousands of requests in one process, as a long day's use would make them: every product
// window must go with everything it took, and a failing subscriber must not wear the window
// out. Driven through the test driver, on whichever backend this is linked with.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/soak/Usage.h"
#include "tests/support/MainFormFixture.h"
#include "ui/Exceptions.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::ProductFormsAlive;
using testsupport::ShownProduct;

constexpr int kCycles = 10000;
constexpr int kWarmup = 300;
constexpr int kThrows = 1000;
#ifdef SOAK_UNDER_ASAN
// AddressSanitizer's quarantine holds on to freed memory, so resident memory says nothing
// there; LeakSanitizer's verdict at exit does.
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif
// What may stay resident after the warm-up: allocator slack, not a window's worth per cycle.
constexpr long kGrowthKb = 1024;
// How long a product window may show without being active, or a click on btnGetProduct show
// nothing, before the user clicks again: far beyond the moment the window system takes to
// activate a new window, even under load.
constexpr auto kInactiveUntilClicked = std::chrono::seconds(2);

// Shown, active and with the edit focused: as a user finds it, ready for input.
bool Ready(TFrmProduct& product)
{
    return product.Visible() && product.FormPeer()->Active() && product.edtProduct->Focused();
}

// What a pump's step made of its turn.
enum class TTurn { Wait, Progress, Done };

// Runs `step` from the message loop again and again, in whichever loop runs then (a modal
// display, an error box), until it is done; zero-delay posts, so that a cycle does not cost
// the driver's timer granularity. After `stall` without progress it ends every modal display.
class TPump {
public:
    TPump(testsupport::TTestDriver& driver, std::function<TTurn()> step, std::chrono::seconds stall)
        : FState(std::make_shared<TState>(
              TState{&driver, std::move(step), stall, Clock::now() + stall}))
    {
    }
    void Start() { Poll(FState); }
    // From now on each poll waits `delayMs`, so that the input and the window system's events
    // queued meanwhile get their turn (the system hands input on only once the posted
    // messages have gone).
    void SlowDown(int delayMs) { FState->DelayMs = delayMs; }
    bool Done() const { return FState->Done; }
    bool TimedOut() const { return FState->TimedOut; }

private:
    struct TState {
        testsupport::TTestDriver* Driver;
        std::function<TTurn()> Step;
        std::chrono::seconds Stall;
        Clock::time_point Deadline;
        int DelayMs = 0;
        bool Done = false;
        bool TimedOut = false;
    };

    // Shared with the posts still queued, which may run after the pump has finished.
    static void Poll(const std::shared_ptr<TState>& state)
    {
        if (state->Done)
            return;
        if (Clock::now() > state->Deadline) {
            state->Done = state->TimedOut = true;
            state->Driver->DismissErrorBox();
            ui::Application->Terminate();
            return;
        }
        // Queued first: the step may open a modal loop and return only when it has ended.
        state->Driver->Post([state] { Poll(state); }, state->DelayMs);
        switch (state->Step()) {
        case TTurn::Wait: break;
        case TTurn::Progress: state->Deadline = Clock::now() + state->Stall; break;
        case TTurn::Done: state->Done = true; break;
        }
    }

    std::shared_ptr<TState> FState;
};

class SoakTest : public testsupport::TMainFormFixture {
protected:
    void TearDown() override
    {
        // A finding to report, never a stall passed over in silence.
        std::printf("product windows shown but not active, brought back by a click: %d\n",
                    FClickedBack);
        std::printf("clicks on btnGetProduct that opened nothing, clicked again: %d\n",
                    FClickedAgain);
        RecordProperty("ClickedBack", FClickedBack);
        RecordProperty("ClickedAgain", FClickedAgain);
        TMainFormFixture::TearDown();
    }

    // One request: a click on btnGetProduct, `act` on the product window once it is ready, and
    // back when the window has closed and gone. Under Wine and load, now and then, a product
    // window shows but stays inactive (the activation went elsewhere), or the click opens
    // nothing at all; each gets what a user would give it: one more click, counted. Only what
    // that click does not mend stalls the request.
    void Request(const std::function<void(TFrmProduct&)>& act)
    {
        bool acted = false;  // a synchronous click handles the polls queued meanwhile
        bool clickedBack = false;
        bool clickedAgain = false;
        const Clock::time_point clickedAt = Clock::now();
        Clock::time_point shownAt{};
        struct {
            int Forms = 0;
            bool Shown = false, Active = false, Focused = false, MainActive = false;
        } seen;  // for the report of a stall
        TPump pump(
            *driver,
            [&] {
                if (acted)
                    return TTurn::Done;
                TFrmProduct* product = ShownProduct();
                seen = {ProductFormsAlive(), product != nullptr,
                        product != nullptr && product->FormPeer()->Active(),
                        product != nullptr && product->edtProduct->Focused(),
                        FrmMain->FormPeer()->Active()};
                if (product == nullptr) {
                    if (clickedAgain || seen.Forms != 0 ||
                        Clock::now() - clickedAt < kInactiveUntilClicked)
                        return TTurn::Wait;
                    clickedAgain = true;
                    ++FClickedAgain;
                    pump.SlowDown(10);
                    driver->Click(*FrmMain->btnGetProduct);
                    return TTurn::Progress;
                }
                if (!Ready(*product)) {
                    if (shownAt == Clock::time_point{})
                        shownAt = Clock::now();
                    if (clickedBack || Clock::now() - shownAt < kInactiveUntilClicked)
                        return TTurn::Wait;
                    clickedBack = true;
                    ++FClickedBack;
                    pump.SlowDown(10);
                    driver->ClickWindow(*product);
                    return TTurn::Progress;
                }
                acted = true;
                act(*product);
                return TTurn::Done;
            },
            std::chrono::seconds(10));
        pump.Start();
        driver->Click(*FrmMain->btnGetProduct);
        RunUntil(
            [&] { return pump.Done() && ShownProduct() == nullptr && ProductFormsAlive() == 0; });
        ASSERT_FALSE(pump.TimedOut())
            << (clickedBack    ? "a click did not bring the product window back"
                : clickedAgain ? "a second click on btnGetProduct opened nothing either"
                               : "the product window did not get ready")
            << " (last seen: product forms " << seen.Forms << ", shown " << seen.Shown
            << ", active " << seen.Active << ", edit focused " << seen.Focused
            << "; main window active " << seen.MainActive << ")";
    }

    int FClickedBack = 0;
    int FClickedAgain = 0;

    // Resident memory and native objects after the warm-up against the end: no more at the end.
    // Fewer is no leak: a window that hid since may have left the window system (the page).
    static void ExpectNothingHeld(const soak::TUsage& before, const soak::TUsage& after)
    {
        EXPECT_LE(after.NativeWindows, before.NativeWindows);
        EXPECT_LE(after.UserObjects, before.UserObjects);
        EXPECT_LE(after.GdiObjects, before.GdiObjects);
        if (kMeasureMemory && before.ResidentKb >= 0) {
            EXPECT_LT(after.ResidentKb - before.ResidentKb, kGrowthKb)
                << "resident " << before.ResidentKb << " kB after the warm-up, " << after.ResidentKb
                << " kB at the end";
        }
    }
};

// Confirmed with btnDone or closed with the close box, over and over.
struct Way {
    const char* name;
    bool confirm;
    friend void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }
};

class RequestSoakTest : public SoakTest, public ::testing::WithParamInterface<Way> {};

TEST_P(RequestSoakTest, ThousandsOfRequestsLeaveNothingBehind)
{
    const bool confirm = GetParam().confirm;
    FrmMain->edtProduct->SetText(u"kept");
    soak::TUsage warm;
    for (int i = 0; i < kWarmup + kCycles; ++i) {
        if (i == kWarmup)
            warm = soak::Usage();
        const ui::String name = u"第" + ui::FromUtf8(std::to_string(i));
        Request([&](TFrmProduct& product) {
            driver->Type(name);
            if (confirm)
                driver->Click(*product.btnDone);
            else
                driver->CloseBox(product);
        });
        if (HasFatalFailure())
            FAIL() << "request " << i;
        // The name of this very request, or nothing new at all.
        ASSERT_EQ(FrmMain->edtProduct->Text(), confirm ? name : u"kept") << "request " << i;
    }
    EXPECT_EQ(ui::Application->Forms().size(), 1U);
    ExpectNothingHeld(warm, soak::Usage());
}

INSTANTIATE_TEST_SUITE_P(Ways, RequestSoakTest,
                         ::testing::Values(Way{"Confirm", true}, Way{"CloseBox", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one script of many small steps
TEST_F(SoakTest, ThrowingSubscriberNeverWearsTheWindowOut)
{
    struct Throwing {
        int calls = 0;
        void Handle(ui::String /*AProduct*/)
        {
            if (++calls <= kThrows)
                throw ui::Exception(u"名称无效");
        }
    } subscriber;
    TFrmProduct form(nullptr);
    form.OnGetSelectedProduct = ui::Bind<&Throwing::Handle>(&subscriber);

    // Confirm, see the error box, dismiss it, see it gone, and again.
    enum class TStage { Confirm, AwaitBox, AwaitGone } stage = TStage::Confirm;
    bool clicking = false;  // a synchronous click runs the error box's loop inside it
    int callsAtClick = 0;
    Clock::time_point clickedAt;
    int boxes = 0;
    int wrongBoxes = 0;
    soak::TUsage warm;
    TPump pump(
        *driver,
        [&] {
            if (subscriber.calls > kThrows)
                return TTurn::Done;  // the last confirm went through
            switch (stage) {
            case TStage::Confirm:
                // Still modal and waiting; not necessarily active again: with no window manager
                // (the offscreen platform) nothing hands the activation back after the box.
                if (clicking || !form.Visible() || !form.Modal() ||
                    form.ModalResult() != ui::mrNone)
                    return TTurn::Wait;
                if (boxes == kWarmup)
                    warm = soak::Usage();
                stage = TStage::AwaitBox;
                callsAtClick = subscriber.calls;
                clickedAt = Clock::now();
                clicking = true;
                driver->Click(*form.btnDone);
                clicking = false;
                return TTurn::Wait;
            case TStage::AwaitBox:
                if (const auto box = driver->ErrorBox()) {
                    ++boxes;
                    if (box->Text != u"名称无效." || box->Title != ui::Application->Title() ||
                        !box->ErrorIcon || !box->OkButtonOnly)
                        ++wrongBoxes;
                    stage = TStage::AwaitGone;
                    driver->DismissErrorBox();
                    return TTurn::Progress;
                }
                // The box just closed may leave the window disabled for a moment, and a click
                // then goes nowhere, as a user's would: click again, as a user would. A window
                // that never takes it stalls the pump.
                if (subscriber.calls == callsAtClick &&
                    Clock::now() - clickedAt > std::chrono::milliseconds(200))
                    stage = TStage::Confirm;
                return TTurn::Wait;
            case TStage::AwaitGone:
                if (!driver->ErrorBox())
                    stage = TStage::Confirm;
                return TTurn::Wait;
            }
            return TTurn::Wait;
        },
        std::chrono::seconds(10));
    pump.Start();
    EXPECT_EQ(form.ShowModal(), ui::mrOk);
    ASSERT_FALSE(pump.TimedOut()) << boxes << " error boxes seen";
    EXPECT_EQ(subscriber.calls, kThrows + 1);
    EXPECT_EQ(boxes, kThrows);
    EXPECT_EQ(wrongBoxes, 0);
    EXPECT_FALSE(driver->ErrorBox().has_value());
    EXPECT_FALSE(form.Visible());
    ExpectNothingHeld(warm, soak::Usage());
}

}  // namespace
