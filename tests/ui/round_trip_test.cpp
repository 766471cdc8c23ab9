// Every key gives every text back through a file: encipher, save the cipher text, clear, open the
// file on the cipher side and decipher, all through the window's buttons.
#include "tests/support/file_action_fixture.h"

#include <string>

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// An ordinary Portuguese note in Windows-1252 with CR LF lines, and every byte value.
const std::string kNote = "Bom dia, at\xE9 logo\r\nAt\xE9 amanh\xE3, caf\xE9 e p\xE3o\r\n\tFim.";

class RoundTripThroughAFile : public FileActionTest, public testing::WithParamInterface<int>
{
protected:
    // The plain text after encipher, save, clear, open on the cipher side and decipher.
    std::string throughAFile(const std::string &plain)
    {
        const QString file = path(QStringLiteral("cipher.vlm"));
        area("MemDescriptografar")->setText(plain);
        control<QLineEdit>("edtChave")->setText(QString::number(GetParam()));
        press("btnCriptografar");
        pressChoosing("btnSalvarArquivoC", file);
        press("btnLimparDescriptografar");
        press("btnLimparCriptografar");
        pressChoosing("btnAbrirArquivoC", file);
        press("btnDescriptografar");
        return area("MemDescriptografar")->text();
    }
};

TEST_P(RoundTripThroughAFile, GivesEveryByteBack)
{
    for (const std::string &plain : {kNote, everyByte()}) {
        SCOPED_TRACE(plain == kNote ? "the note" : "every byte value");
        EXPECT_EQ(throughAFile(plain), plain);
        EXPECT_TRUE(failures.empty());
        EXPECT_TRUE(notices.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKey, RoundTripThroughAFile, testing::Range(2, 256),
                         [](const testing::TestParamInfo<int> &info) {
                             return "Key" + std::to_string(info.param);
                         });

} // namespace
