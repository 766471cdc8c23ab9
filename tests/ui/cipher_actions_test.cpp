// The two cipher actions, driven through the real buttons of the main window.
#include "core/box_text.h"
#include "frame/application_title.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/modal_flow.h"
#include "tests/support/row_name.h"
#include "ui/uvelumo.h"
#include "widgets/key_field.h"
#include "widgets/status_indicator.h"
#include "widgets/text_area/text_area.h"

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// One way of the cipher: the side it reads, the side it writes (through that side's button), and
// whether it adds or takes away the key.
struct Direction
{
    const char *name;
    TfrmVelumo::Side from;
    TfrmVelumo::Side to;
    int sign; // +1 enciphers, -1 deciphers

    const char *button() const { return to.fillButton; }
    const char *source() const { return from.area; }
    const char *target() const { return to.area; }
    const char *shown() const { return to.indicator; }
    const char *other() const { return from.indicator; }
};

const Direction kEncipher {"Encipher", TfrmVelumo::kPlainSide, TfrmVelumo::kCipherSide, +1};
const Direction kDecipher {"Decipher", TfrmVelumo::kCipherSide, TfrmVelumo::kPlainSide, -1};

std::string shifted(std::string text, int key)
{
    for (char &c : text)
        c = static_cast<char>(static_cast<unsigned char>(c) + key);
    return text;
}

class CipherActionTest : public MainWindowFixture
{
protected:
    StatusIndicator *indicator(const char *name) const
    {
        return window->findChild<StatusIndicator *>(QLatin1String(name));
    }
    KeyField *keyField() const { return control<KeyField>("edtChave"); }

    // Everything an action may not touch, or touches only on success.
    struct Snapshot
    {
        std::string plain, cipher;
        TextArea::Pos plainCaret, plainAnchor, cipherCaret, cipherAnchor;
        QString key;
        bool plainShown, cipherShown;
        bool operator==(const Snapshot &) const = default;
    };

    Snapshot snapshot() const
    {
        const TextArea *plain = area("MemDescriptografar");
        const TextArea *cipher = area("MemCriptografar");
        return {plain->text(),
                cipher->text(),
                plain->model().caret(),
                plain->model().anchor(),
                cipher->model().caret(),
                cipher->model().anchor(),
                keyField()->text(),
                indicator("StatusDescriptografado")->isVisible(),
                indicator("StatusCriptografado")->isVisible()};
    }
};

// Key texts and what the actions make of them. A refused key shows exactly one message and changes
// nothing; an accepted one shifts by `key`.
struct KeyRow
{
    const char *name;
    const char *keyText;
    const char *notice; // the message box text, or nullptr
    const char *failure; // the error box text as shown, or nullptr
    int key; // the accepted key, or 0
};

// A pasted key text is taken whole, however long: the field sets no length limit of its own.
const std::string kLongKeyText = std::string(39999, ' ') + "2";

// The key text rules themselves are tested on the key check; here, what the window adds: each
// outcome reaches its box (a conversion failure the error box, with its full stop) or the shift,
// a refused key changes nothing, and the field's text reaches the check as typed, untrimmed and
// whole.
const KeyRow kKeyRows[] = {
    {"Empty", "", "Por Favor Insira a Chave!!!", nullptr, 0},
    {"TrailingSpaceIsNoNumber", "255 ", nullptr, "'255 ' is not a valid integer value.", 0},
    {"SpacesOnlyAreNoNumberNotEmpty", "   ", nullptr, "'   ' is not a valid integer value.", 0},
    {"One", "1", "N\xFAmero deve ser Maior que 1!!!", nullptr, 0},
    {"Smallest", "2", nullptr, nullptr, 2},
    {"Largest", "255", nullptr, nullptr, 255},
    {"JustTooLarge", "256", "N\xFAmero deve ser menor que 256!!!", nullptr, 0},
    {"Hexadecimal", "$FF", nullptr, nullptr, 255},
    {"LongKeyTextIsTakenWhole", kLongKeyText.c_str(), nullptr, nullptr, 2},
};

class CipherKeys : public CipherActionTest, public testing::WithParamInterface<std::tuple<KeyRow, Direction>>
{
};

TEST_P(CipherKeys, RefuseOrShiftThroughTheButton)
{
    const auto &[row, dir] = GetParam();
    // Both areas hold text with a caret and a selection of the user's; the key field too.
    area(dir.source())->setText("Texto\r\nfonte");
    area(dir.source())->edits().select(2, 7);
    area(dir.target())->setText("alvo");
    area(dir.target())->edits().select(1, 3);
    keyField()->setText(QString::fromLatin1(row.keyText));
    const Snapshot before = snapshot();
    QSignalSpy sourceChanged(area(dir.source()), &TextArea::textChanged);
    QSignalSpy targetChanged(area(dir.target()), &TextArea::textChanged);

    press(dir.button());

    if (row.key == 0) {
        EXPECT_EQ(notices, row.notice ? std::vector<std::string> {row.notice} : std::vector<std::string> {});
        EXPECT_EQ(failures,
                  row.failure ? std::vector<std::string> {row.failure} : std::vector<std::string> {});
        EXPECT_TRUE(snapshot() == before) << "a refused key changes nothing";
        EXPECT_EQ(targetChanged.count(), 0);
    } else {
        EXPECT_TRUE(notices.empty());
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(area(dir.target())->text(), shifted("Texto\r\nfonte", dir.sign * row.key));
        EXPECT_EQ(area(dir.target())->model().caret(), 0);
        EXPECT_FALSE(area(dir.target())->model().hasSelection());
        EXPECT_EQ(targetChanged.count(), 1);
        EXPECT_TRUE(indicator(dir.shown())->isVisible());
    }
    EXPECT_EQ(sourceChanged.count(), 0);
    EXPECT_EQ(area(dir.source())->text(), "Texto\r\nfonte");
    EXPECT_EQ(area(dir.source())->model().anchor(), 2);
    EXPECT_EQ(area(dir.source())->model().caret(), 7);
    EXPECT_EQ(keyField()->text(), QString::fromLatin1(row.keyText));
    EXPECT_FALSE(indicator(dir.other())->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, CipherKeys,
                         testing::Combine(testing::ValuesIn(kKeyRows), testing::Values(kEncipher, kDecipher)),
                         [](const testing::TestParamInfo<std::tuple<KeyRow, Direction>> &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

TEST_F(CipherActionTest, TypedTextEnciphersAndDeciphersBackWithBothIndicators)
{
    area("MemDescriptografar")->setFocus();
    QTest::keyClicks(area("MemDescriptografar"), "abc");
    QTest::keyClicks(keyField(), "2");
    press("btnCriptografar");
    EXPECT_EQ(area("MemCriptografar")->text(), "cde");
    EXPECT_TRUE(indicator("StatusCriptografado")->isVisible());
    EXPECT_FALSE(indicator("StatusDescriptografado")->isVisible());

    // Something else in the plain area, so that deciphering has to write it.
    area("MemDescriptografar")->setText("xyz");
    press("btnDescriptografar");
    EXPECT_EQ(area("MemDescriptografar")->text(), "abc");
    EXPECT_EQ(area("MemCriptografar")->text(), "cde");
    EXPECT_TRUE(indicator("StatusDescriptografado")->isVisible());
    EXPECT_TRUE(indicator("StatusCriptografado")->isVisible());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(failures.empty());
}

TEST_F(CipherActionTest, LineBreaksAreShiftedLikeEveryByteAndComeBackExactly)
{
    // Key 3 turns LF (10) into CR (13) and CR into 16: each line break becomes a lone CR, which is
    // a character of the text and no line break.
    const std::string lines = "primeira\r\nsegunda\r\n\r\nquarta";
    area("MemDescriptografar")->setText(lines);
    keyField()->setText(QStringLiteral("3"));
    press("btnCriptografar");
    const std::string cipher = area("MemCriptografar")->text();
    EXPECT_EQ(cipher, shifted(lines, 3));
    EXPECT_EQ(cipher.find('\n'), std::string::npos);
    EXPECT_EQ(cipher.substr(8, 2), "\x10\r");
    EXPECT_EQ(area("MemCriptografar")->model().lineCount(), 1u);

    area("MemDescriptografar")->setText("");
    press("btnDescriptografar");
    EXPECT_EQ(area("MemDescriptografar")->text(), lines);
    EXPECT_EQ(area("MemDescriptografar")->model().lineCount(), 4u);
}

// A result byte 0 is a character like any other: the target receives the whole result.
struct ZeroRow
{
    const char *name;
    Direction dir;
    const char *key;
    std::string source;
};

const ZeroRow kZeroRows[] = {
    // 246 turns LF into 0.
    {"EncipherLfToZero", kEncipher, "246", "ab\r\ncd"},
    // 243 turns CR into 0.
    {"EncipherCrToZero", kEncipher, "243", "ab\r\ncd"},
    // 224 turns every space into 0.
    {"EncipherSpaceToZero", kEncipher, "224", "Bom dia, at\xE9 logo"},
    {"EncipherZeroAtStart", kEncipher, "2",
     "\xFE"
     "abc"},
    // Deciphering gives 0 from every byte equal to the key.
    {"DecipherByteEqualToKey", kDecipher, "2",
     "ab\x02"
     "cd"},
};

class CipherZeroByte : public CipherActionTest, public testing::WithParamInterface<ZeroRow>
{
};

TEST_P(CipherZeroByte, TheTargetReceivesTheWholeResult)
{
    const ZeroRow &row = GetParam();
    area(row.dir.source())->setText(row.source);
    area(row.dir.target())->setText("old text");
    keyField()->setText(QString::fromLatin1(row.key));
    press(row.dir.button());
    const std::string expected = shifted(row.source, row.dir.sign * std::stoi(row.key));
    ASSERT_NE(expected.find('\0'), std::string::npos) << "the row must produce a 0 byte";
    EXPECT_EQ(area(row.dir.target())->text(), expected);
    EXPECT_EQ(area(row.dir.source())->text(), row.source);
    EXPECT_TRUE(indicator(row.dir.shown())->isVisible());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(failures.empty());

    // And the other button brings the source back, byte for byte.
    area(row.dir.source())->setText("");
    press(row.dir.sign > 0 ? kDecipher.button() : kEncipher.button());
    EXPECT_EQ(area(row.dir.source())->text(), row.source);
}

INSTANTIATE_TEST_SUITE_P(Table, CipherZeroByte, testing::ValuesIn(kZeroRows), RowName());

TEST_F(CipherActionTest, EmptySourceEmptiesTheTarget)
{
    area("MemCriptografar")->setText("old text");
    keyField()->setText(QStringLiteral("7"));
    press("btnCriptografar");
    EXPECT_EQ(area("MemCriptografar")->text(), "");
    EXPECT_TRUE(indicator("StatusCriptografado")->isVisible());
}

TEST_F(CipherActionTest, SecondPressLeavesTheCipherAreaAsTheUserLeftIt)
{
    // Bytes 8 and 5 encipher with key 5 to CR LF, so the cipher text has lines to scroll through.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "linha " + std::to_string(i) + "\x08\x05";
    area("MemDescriptografar")->setText(text);
    keyField()->setText(QStringLiteral("5"));
    press("btnCriptografar");
    TextArea *cipher = area("MemCriptografar");
    ASSERT_EQ(cipher->text(), shifted(text, 5));

    // The user selects some text further down and scrolls there.
    cipher->edits().select(400, 420);
    cipher->verticalScrollBar()->setValue(50);
    const int scrolled = cipher->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    QSignalSpy changed(cipher, &TextArea::textChanged);

    press("btnCriptografar");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(cipher->text(), shifted(text, 5)) << "the plain area is read, never the cipher text";
    EXPECT_EQ(cipher->model().anchor(), 400);
    EXPECT_EQ(cipher->model().caret(), 420);
    EXPECT_EQ(cipher->verticalScrollBar()->value(), scrolled);
}

// An accepted action shows its own indicator and leaves the other exactly as it was, shown or not.
class CipherOtherIndicator : public CipherActionTest,
                             public testing::WithParamInterface<std::tuple<Direction, bool>>
{
};

TEST_P(CipherOtherIndicator, StaysAsItWas)
{
    const auto &[dir, otherShown] = GetParam();
    indicator(dir.other())->setVisible(otherShown);
    area(dir.source())->setText("abc");
    keyField()->setText(QStringLiteral("9"));
    press(dir.button());
    EXPECT_TRUE(indicator(dir.shown())->isVisible());
    EXPECT_EQ(indicator(dir.other())->isVisible(), otherShown);
    // Shown already: pressing again keeps it shown.
    press(dir.button());
    EXPECT_TRUE(indicator(dir.shown())->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, CipherOtherIndicator,
                         testing::Combine(testing::Values(kEncipher, kDecipher), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Direction, bool>> &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_OtherShown" : "_OtherHidden");
                         });

// A key text of any length, pasted into the key field, reaches the real error box: the box shows
// what fits the screen, cut with "..." when the message is longer, and Ctrl+C on it copies the
// whole message.
struct KeySizeRow
{
    const char *name;
    int size; // characters of the key text
    bool cut; // whether the box shows less than the whole message
};

const KeySizeRow kKeySizes[] = {
    {"OneKiB", 1 << 10, false},
    {"OneMiB", 1 << 20, true},
    {"TenMiB", 10 << 20, true},
};

class LongKeyText : public CipherActionTest, public testing::WithParamInterface<KeySizeRow>
{
};

TEST_P(LongKeyText, IsPastedWholeAndItsErrorBoxFitsTheScreenAndCopiesItWhole)
{
    const KeySizeRow &row = GetParam();
    const std::string keyText(static_cast<std::size_t>(row.size), 'k');
    QApplication::clipboard()->setText(QString::fromStdString(keyText) + QStringLiteral("\r\n"));
    keyField()->setFocus();
    QTest::keyClick(keyField(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(keyField()->text().size(), row.size) << "the paste was not taken whole, or kept its line break";

    const std::string message = "'" + keyText + "' is not a valid integer value.";
    const ScopedMessageBoxHooks realBoxes({});
    struct Seen
    {
        QString shown;
        QRect frame;
        QString copied;
    } seen;
    ModalBoxDriver driver([&](QWidget *box) {
        if (auto *messageBox = qobject_cast<QMessageBox *>(box))
            seen.shown = messageBox->text();
        seen.frame = box->frameGeometry();
        QWidget *keys = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
        seen.copied = QApplication::clipboard()->text();
        QTest::keyClick(keys, Qt::Key_Escape);
    });
    press("btnCriptografar");

    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(seen.frame.width(), screen.width());
    EXPECT_LE(seen.frame.height(), screen.height());
    const QString whole = QString::fromStdString(message);
    if (row.cut) {
        EXPECT_TRUE(seen.shown.endsWith(QStringLiteral("..."))) << "cut without \"...\"";
        EXPECT_TRUE(whole.startsWith(seen.shown.chopped(3)));
        EXPECT_LT(seen.shown.size(), 1 << 20);
    } else {
        EXPECT_EQ(seen.shown, whole);
    }
    EXPECT_TRUE(seen.copied
                == QString::fromStdString(MessageBoxClipboardText(ApplicationTitle(), message, {"OK"})))
        << "Ctrl+C did not copy the whole message (" << seen.copied.size() << " characters)";
}

INSTANTIATE_TEST_SUITE_P(Sizes, LongKeyText, testing::ValuesIn(kKeySizes), RowName());

} // namespace
