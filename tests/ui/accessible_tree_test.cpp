// The windows as a screen reader walks them: the key field labelled by its caption, no picture
// named like another node, no hidden part hanging under the main window, and an About box that
// says what it is about.
#include "tests/support/main_window_fixture.h"
#include "tests/support/wait.h"
#include "ui/usobre.h"
#include "ui/version.h"
#include "widgets/key_field.h"

#include <functional>
#include <map>
#include <string>

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Every node under `node`, depth first.
void walk(QAccessibleInterface *node, const std::function<void(QAccessibleInterface *)> &visit)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *child = node->child(i)) {
            visit(child);
            walk(child, visit);
        }
    }
}

// Each picture's name is its own: no other node of the window has it.
void expectNoPictureNamedLikeAnotherNode(QWidget &window)
{
    std::multimap<QString, QAccessible::Role> names;
    walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface *node) {
        if (!node->text(QAccessible::Name).isEmpty())
            names.emplace(node->text(QAccessible::Name), node->role());
    });
    for (const auto &[name, role] : names) {
        if (role == QAccessible::Graphic) {
            EXPECT_EQ(names.count(name), 1U)
                << "the picture \"" << name.toStdString() << "\" shares its name";
        }
    }
}

class AccessibleTree : public MainWindowFixture
{
};

TEST_F(AccessibleTree, TheKeyFieldIsLabelledByItsCaptionAndTheCaptionIsForIt)
{
    QAccessibleInterface *key = QAccessible::queryAccessibleInterface(control<KeyField>("edtChave"));
    QAccessibleInterface *caption = QAccessible::queryAccessibleInterface(control<QLabel>("lblChave"));
    ASSERT_NE(key, nullptr);
    ASSERT_NE(caption, nullptr);
    const auto labelledBy = key->relations(QAccessible::Label);
    ASSERT_EQ(labelledBy.size(), 1);
    EXPECT_EQ(labelledBy.constFirst().first->object(), caption->object());
    EXPECT_EQ(labelledBy.constFirst().first->text(QAccessible::Name), QStringLiteral("Chave"));
    const auto labelFor = caption->relations(QAccessible::Labelled);
    ASSERT_EQ(labelFor.size(), 1);
    EXPECT_EQ(labelFor.constFirst().first->object(), key->object());
}

TEST_F(AccessibleTree, NoPictureIsNamedLikeAControl)
{
    expectNoPictureNamedLikeAnotherNode(*window);
}

// The scroll bars and their fillers are hidden while the whole layout shows: they are no part of
// the tree then, and come into it when the window is made too small for the layout.
TEST_F(AccessibleTree, TheWindowHoldsOnlyItsShownParts)
{
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(frame, nullptr);
    const auto shownParts = [&] {
        int hidden = 0;
        for (int i = 0; i < frame->childCount(); ++i) {
            QAccessibleInterface *part = frame->child(i);
            EXPECT_EQ(frame->indexOfChild(part), i);
            if (part->state().invisible)
                ++hidden;
        }
        EXPECT_EQ(hidden, 0) << "hidden parts under the window";
        return frame->childCount();
    };
    const int whole = shownParts();
    EXPECT_GE(whole, 1);
    window->resize(window->width() / 2, window->height() / 2);
    EXPECT_EVENTUALLY(frame->childCount() > whole);
    shownParts();
}

TEST(AccessibleAboutBox, SaysTheProductAndItsVersionAndNamesNoPictureLikeALabel)
{
    TfrmSobre about;
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(&about);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Sobre"));
    EXPECT_EQ(box->text(QAccessible::Description),
              QStringLiteral("Velumo ") + QStringLiteral(VELUMO_VERSION_TEXT));
    expectNoPictureNamedLikeAnotherNode(about);
}

} // namespace
