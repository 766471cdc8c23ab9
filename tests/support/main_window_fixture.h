#pragma once

#include "frame/message_boxes.h"
#include "ui/uvelumo.h"
#include "widgets/text_area/text_area.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

// A side in a test's name and in its failure messages: "Plain" or "Cipher".
inline void PrintTo(const TfrmVelumo::Side &side, std::ostream *os)
{
    *os << side.name;
}

// A shown, active main window whose message and error boxes are recorded instead of opened.
class MainWindowFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmVelumo>();
        window->showAtStart();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override { window.reset(); }

    // The window's control of that objectName; a test failure when there is none.
    template<typename T = QWidget>
    T *control(const char *name) const
    {
        T *widget = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    TextArea *area(const char *name) const { return control<TextArea>(name); }
    void press(const char *button) { QTest::mouseClick(control(button), Qt::LeftButton); }

    std::vector<std::string> notices;
    std::vector<std::string> failures;
    // Before the window, so that boxes the window opens as it goes are still recorded.
    ScopedMessageBoxHooks recordBoxes {
        {[this](const std::string &, const std::string &text) { notices.push_back(text); },
         [this](const std::string &, const std::string &text) {
             failures.push_back(text);
         }}};
    std::unique_ptr<TfrmVelumo> window;
};
