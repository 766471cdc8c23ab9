// Qt's own texts in the program as the desktop's language has them. Each ctest entry (see
// CMakeLists.txt) runs this with another locale environment and names the language it expects in
// VELUMO_EXPECTED_QT_LANGUAGE; Qt reads the locale from LC_ALL, LC_MESSAGES and LANG itself, so the
// locales need not be generated on the machine.
#include "app/startup.h"
#include "tests/support/wait.h"
#include "ui/uvelumo.h"
#include "widgets/text_area/text_area.h"

#include <map>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct QtTexts
{
    QString fileDialogAccept; // the open dialog's confirm button
    QString firstEditEntry; // without its shortcut
};

const std::map<QString, QtTexts> kExpected = {
    {QStringLiteral("English"), {QStringLiteral("&Open"), QStringLiteral("&Undo")}},
    {QStringLiteral("Portuguese"), {QStringLiteral("&Abrir"), QStringLiteral("&Desfazer")}},
};

QString buttonText(const QFileDialog &dialog, QDialogButtonBox::ButtonRole role)
{
    const auto *box = dialog.findChild<QDialogButtonBox *>();
    if (!box)
        return QStringLiteral("<no button box>");
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == role)
            return button->text();
    return QStringLiteral("<no button>");
}

TEST(QtTranslations, FileDialogAndEditMenuSpeakTheDesktopsLanguage)
{
    const QString language = qEnvironmentVariable("VELUMO_EXPECTED_QT_LANGUAGE", QStringLiteral("English"));
    ASSERT_TRUE(kExpected.count(language)) << "no texts for " << language.toStdString();
    QtTexts seen;
    RunVelumo([&](TfrmVelumo &main, TfrmSobre &) {
        QTimer::singleShot(0, &main, [&] {
            const std::unique_ptr<TfrmVelumo, void (*)(TfrmVelumo *)> closer(
                &main, [](TfrmVelumo *w) { w->close(); });
            // The menu key opens the edit menu at the caret.
            auto *area = main.findChild<TextArea *>(QStringLiteral("MemDescriptografar"));
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                      area->mapToGlobal(QPoint(0, 0)));
            QApplication::sendEvent(area, &menuKey);
            auto *menu = area->findChild<QMenu *>(QStringLiteral("TextAreaContextMenu"));
            ASSERT_TRUE(menu && !menu->actions().isEmpty());
            seen.firstEditEntry = menu->actions().constFirst()->text().section(QLatin1Char('\t'), 0, 0);
            menu->close();

            // Runs inside the dialog's modal loop.
            QTimer::singleShot(0, &main, [&] {
                ASSERT_EVENTUALLY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                seen.fileDialogAccept = buttonText(*dialog, QDialogButtonBox::AcceptRole);
                dialog->reject();
            });
            QMetaObject::invokeMethod(main.findChild<QAbstractButton *>(QStringLiteral("btnLoadFileD")),
                                      &QAbstractButton::click);
        });
    });
    const QtTexts &expected = kExpected.at(language);
    EXPECT_EQ(seen.fileDialogAccept.toStdString(), expected.fileDialogAccept.toStdString());
    EXPECT_EQ(seen.firstEditEntry.toStdString(), expected.firstEditEntry.toStdString());
}

} // namespace
