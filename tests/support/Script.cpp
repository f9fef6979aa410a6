#include "tests/support/TestDriver.h"

namespace testsupport {

namespace {
constexpr int kPollMs = 5;
constexpr int kTimeoutMs = 10000;
}  // namespace

TScript& TScript::Then(std::function<void()> step, std::function<bool()> ready)
{
    FSteps.push_back({std::move(step), std::move(ready)});
    return *this;
}

void TScript::Start()
{
    FDriver.Post([this] { Poll(); });
}

void TScript::Poll()
{
    if (FNext >= FSteps.size() || FTimedOut)
        return;
    TStep& step = FSteps[FNext];
    if (step.Ready && !step.Ready()) {
        FWaitedMs += kPollMs;
        if (FWaitedMs > kTimeoutMs) {
            // Fail fast instead of hanging: end any error box and modal display still open.
            FTimedOut = true;
            FDriver.DismissErrorBox();
            ui::Application->Terminate();
            return;
        }
        FDriver.Post([this] { Poll(); }, kPollMs);
        return;
    }
    FWaitedMs = 0;
    ++FNext;
    // The next poll is queued before the step runs: a step may open a modal loop or an error
    // box and not return until later, and the script must go on inside it. After the last
    // step nothing is queued, so a finished script may go out of scope at once.
    if (FNext < FSteps.size())
        FDriver.Post([this] { Poll(); }, kPollMs);
    step.Action();
}

}  // namespace testsupport
