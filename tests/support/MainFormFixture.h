// What the behaviour and soak tests of the forms share: the program's start-up as the entry
// does it, the end of the main form, a way to handle messages until something holds, and
// where the product form is.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "forms/uFrmMain.h"
#include "tests/support/ProductForms.h"
#include "tests/support/ProgramStart.h"
#include "tests/support/TestDriver.h"

namespace testsupport {

class TMainFormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver = CreateTestDriver();
        CreateMainForm();
        FrmMain->Show();
        RunUntil(&MainFormReady);
    }

    void TearDown() override
    {
        delete FrmMain;
        FrmMain = nullptr;
    }

    // Handles messages until `done` holds; fails the test when it never does.
    void RunUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            bool tick = false;
            driver->Post([&] { tick = true; }, 1);
            while (!tick)
                ui::Application->HandleMessage();
        }
        ASSERT_TRUE(done());
    }

    std::unique_ptr<TTestDriver> driver;
};

}  // namespace testsupport
