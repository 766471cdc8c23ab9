// Every key gives every text back through a file: encipher, save the cipher text, clear, open the
// file on the cipher side and decipher, all through the window's buttons.
#include "cipher/shift_cipher.h"
#include "tests/support/file_action_fixture.h"
#include "widgets/key_field.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// An ordinary Portuguese note in Windows-1252 with CR LF lines, and every byte value.
const std::string kNote = "Bom dia, at\xE9 logo\r\nAt\xE9 amanh\xE3, caf\xE9 e p\xE3o\r\n\tFim.";

class RoundTripThroughAFile : public FileActionTest
{
protected:
    // The plain text after encipher, save, clear, open on the cipher side and decipher.
    std::string throughAFile(const std::string &plain, int key)
    {
        const QString file = path(QStringLiteral("cipher.vlm"));
        area("MemDescriptografar")->setText(plain);
        control<KeyField>("edtChave")->setText(QString::number(key));
        press("btnCriptografar");
        pressChoosing("btnSalvarArquivoC", file);
        press("btnLimparDescriptografar");
        press("btnLimparCriptografar");
        pressChoosing("btnAbrirArquivoC", file);
        press("btnDescriptografar");
        return area("MemDescriptografar")->text();
    }
};

// One window for all keys: each key is a row, named in the failure, without a process of its own.
TEST_F(RoundTripThroughAFile, EveryKeyGivesEveryByteBack)
{
    for (int key = kMinKey; key <= kMaxKey; ++key) {
        for (const std::string &plain : {kNote, everyByte()}) {
            SCOPED_TRACE("key " + std::to_string(key)
                         + (plain == kNote ? ", the note" : ", every byte value"));
            EXPECT_EQ(throughAFile(plain, key), plain);
        }
    }
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(notices.empty());
}

} // namespace
