/*
 * Gives each test a freshly built main window and collects the texts of its message boxes in two
 * lists, which tests read to see what the user would have been told. The recording hooks are set
 * before the window is built and cleared after it is destroyed, so they cover its whole life.
 */
#pragma once

#include "gui_support/message_boxes.h"
#include "windows/uvelumo.h"

#include <memory>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

// A shown, active main window whose message and error boxes are recorded instead of opened.
class MainWindowFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageBoxHooks({[this](const std::string &, const std::string &text) { notices.push_back(text); },
                            [this](const std::string &, const std::string &text) {
                                failures.push_back(text);
                            }});
        window = std::make_unique<TfrmVelumo>();
        window->showAtStart();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        ClearMessageBoxHooks();
    }

    // EXPECT_NE records a failure without stopping, so an unknown name still returns null to the
    // caller.
    template<typename T = QWidget>
    T *control(const char *name) const
    {
        T *widget = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void press(const char *button) { QTest::mouseClick(control(button), Qt::LeftButton); }

    std::unique_ptr<TfrmVelumo> window;
    std::vector<std::string> notices;
    std::vector<std::string> failures;
};
