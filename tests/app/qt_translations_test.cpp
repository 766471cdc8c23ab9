// Qt's own texts in the program as the desktop's language has them. Each ctest entry (see
// CMakeLists.txt) runs this with another locale environment and names the language it expects in
// VELUMO_EXPECTED_QT_LANGUAGE; Qt reads the locale from LC_ALL, LC_MESSAGES and LANG itself, so the
// locales need not be generated on the machine.
#include "app/startup.h"
#include "tests/support/wait.h"
#include "ui/uvelumo.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QTranslator>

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

// Opens the plain-text area's edit menu with the menu key, as a user does.
QMenu *openEditMenu(TfrmVelumo &main)
{
    auto *area = main.findChild<TextArea *>(QStringLiteral("MemDescriptografar"));
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), area->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(area, &menuKey);
    return area->findChild<QMenu *>(QStringLiteral("TextAreaContextMenu"));
}

// Clicks `button` and hands `look` the file dialog it opens, from inside the dialog's modal loop;
// then cancels the dialog.
void lookAtFileDialog(TfrmVelumo &main, const char *button, const std::function<void(QFileDialog &)> &look)
{
    QTimer::singleShot(0, &main, [&] {
        ASSERT_EVENTUALLY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        look(*dialog);
        dialog->reject();
    });
    QMetaObject::invokeMethod(main.findChild<QAbstractButton *>(QLatin1String(button)),
                              &QAbstractButton::click);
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
            QMenu *menu = openEditMenu(main);
            ASSERT_TRUE(menu && !menu->actions().isEmpty());
            seen.firstEditEntry = menu->actions().constFirst()->text().section(QLatin1Char('\t'), 0, 0);
            menu->close();

            lookAtFileDialog(main, "btnLoadFileD", [&](QFileDialog &dialog) {
                seen.fileDialogAccept = buttonText(dialog, QDialogButtonBox::AcceptRole);
            });
        });
    });
    const QtTexts &expected = kExpected.at(language);
    EXPECT_EQ(seen.fileDialogAccept.toStdString(), expected.fileDialogAccept.toStdString());
    EXPECT_EQ(seen.firstEditEntry.toStdString(), expected.firstEditEntry.toStdString());
}

// Every text that Qt asked the catalogues for and none of them had, so that Qt showed it as it is
// written in Qt's source, in English. Installed before the program's own translators, it is the
// last one Qt asks.
class UntranslatedTexts : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        if (sourceText)
            m_texts.insert(QString::fromUtf8(sourceText));
        return QString();
    }
    bool contains(const QString &text) const { return m_texts.contains(text); }

private:
    mutable QSet<QString> m_texts;
};

// What a user reads of a file dialog, each text with where it shows: the title, every label, every
// button's caption and tip, the entries of the combo boxes, the views' headings and rows (the side
// bar's places), and the entries of the list's menu.
QStringList textsOf(QFileDialog &dialog)
{
    QStringList texts {QStringLiteral("title: ") + dialog.windowTitle()};
    const auto add = [&](const QObject &where, const char *what, const QString &text) {
        if (!text.isEmpty())
            texts.append(QStringLiteral("%1 %2: %3").arg(where.objectName(), QLatin1String(what), text));
    };
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        if (label->isVisibleTo(&dialog))
            add(*label, "label", label->text());
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(&dialog))
            continue;
        add(*button, "button", button->text());
        add(*button, "tip", button->toolTip());
    }
    for (const QComboBox *box : dialog.findChildren<QComboBox *>())
        for (int i = 0; i < box->count(); ++i)
            add(*box, "entry", box->itemText(i));
    for (const QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *model = view->model();
        if (!view->isVisibleTo(&dialog) || !model)
            continue;
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
            add(*view, "heading", model->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            add(*view, "row", model->index(row, 0, view->rootIndex()).data().toString());
    }
    for (const QAction *action : dialog.findChildren<QAction *>())
        if (action->isVisible())
            add(*action, "menu entry", action->text());
    return texts;
}

// Under a Portuguese desktop, whatever its region: no text of Qt's in English where a user reads it.
TEST(QtTranslations, NoQtTextOfTheFileDialogsOrTheEditMenuStaysEnglish)
{
    if (qEnvironmentVariable("VELUMO_EXPECTED_QT_LANGUAGE") != QLatin1String("Portuguese"))
        GTEST_SKIP() << "English is what an English desktop reads";
    UntranslatedTexts untranslated;
    QCoreApplication::installTranslator(&untranslated);
    const std::unique_ptr<UntranslatedTexts, void (*)(UntranslatedTexts *)> removal(
        &untranslated, [](UntranslatedTexts *t) { QCoreApplication::removeTranslator(t); });

    QStringList shown;
    RunVelumo([&](TfrmVelumo &main, TfrmSobre &) {
        QTimer::singleShot(0, &main, [&] {
            const std::unique_ptr<TfrmVelumo, void (*)(TfrmVelumo *)> closer(
                &main, [](TfrmVelumo *w) { w->close(); });
            QMenu *menu = openEditMenu(main);
            ASSERT_TRUE(menu);
            for (const QAction *action : menu->actions())
                if (!action->isSeparator())
                    shown.append(QStringLiteral("edit menu: ") + action->text());
            menu->close();
            for (const char *button : {"btnLoadFileD", "btnSaveFileD"})
                lookAtFileDialog(main, button, [&](QFileDialog &dialog) {
                    for (const QString &text : textsOf(dialog))
                        shown.append(QLatin1String(button) + QStringLiteral(" dialog, ") + text);
                });
        });
    });
    QStringList english;
    for (const QString &entry : shown) {
        // The text after where it shows, without a shortcut's keys.
        const QString text = entry.section(QStringLiteral(": "), 1).section(QLatin1Char('\t'), 0, 0);
        if (untranslated.contains(text))
            english.append(entry);
    }
    // Read at all: the menu and a label of each dialog.
    for (const QString &part :
         {QStringLiteral("edit menu: "), QStringLiteral("btnLoadFileD dialog, fileNameLabel"),
          QStringLiteral("btnSaveFileD dialog, fileNameLabel")})
        ASSERT_TRUE(std::any_of(shown.cbegin(), shown.cend(),
                                [&](const QString &entry) { return entry.startsWith(part); }))
            << "nothing read from " << part.toStdString();
    EXPECT_TRUE(english.isEmpty()) << "in English:\n" << english.join(QLatin1Char('\n')).toStdString();
}

} // namespace
