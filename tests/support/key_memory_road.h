#pragma once

// The road whose memory the key field is held to, run in a fresh process by the memory test's
// probe and by the benchmark: a key text on the program's own clipboard (offscreen), Ctrl+V into
// the key field, or the same text set as the field's value by a screen reader, then
// "Criptografar" until its error box has been open and closed.

#include "ui/uvelumo.h"
#include "widgets/key_field.h"
#include "widgets/picture_button.h"

#include <cstring>
#include <fstream>
#include <string>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

// How the key text comes into the field.
enum class KeyEntry { Paste, AccessibleValue };

struct KeyMemoryFigures
{
    long long key = 0; // characters of the key text, one byte each as the program holds it
    bool taken = false; // the paste was taken whole
    bool boxShown = false; // the error box opened
    // Resident bytes before the paste, at the peak of the paste, at the peak of the whole road
    // (VmHWM), and once the box has closed.
    long long before = 0;
    long long pastePeak = 0;
    long long roadPeak = 0;
    long long after = 0;
};

// A field of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes; -1 when it cannot be read.
inline long long KeyMemoryStatusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    return -1;
}

// `beforePaste` runs once the window and the clipboard are ready, just before the measure starts.
template<typename BeforePaste>
KeyMemoryFigures RunKeyMemoryRoad(qsizetype characters, KeyEntry entry, BeforePaste &&beforePaste)
{
    KeyMemoryFigures figures;
    figures.key = characters;
    TfrmVelumo window;
    window.showAtStart();
    QApplication::processEvents();
    auto *key = window.findChild<KeyField *>(QStringLiteral("edtChave"));
    auto *encipher = window.findChild<PictureButton *>(QStringLiteral("btnCriptografar"));
    // No number: the conversion failure's box. A line break after it, as a copied line has.
    QApplication::clipboard()->setText(QString(characters, QLatin1Char('k')) + QStringLiteral("\r\n"));
    key->setFocus();
    QApplication::processEvents();
    beforePaste();
    figures.before = KeyMemoryStatusBytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    if (entry == KeyEntry::Paste) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(key, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(key, &release);
    } else {
        // As the bridge hands it over: a text of its own, which the field takes up to its line break.
        QAccessible::queryAccessibleInterface(key)->setText(QAccessible::Value,
                                                            QApplication::clipboard()->text());
    }
    key->repaint();
    QApplication::processEvents();
    figures.pastePeak = KeyMemoryStatusBytes("VmHWM:");
    figures.taken = key->text().size() == characters;
    // Ends the box's modal loop as soon as it runs: the box is built, laid out and shown. The
    // notice of an empty key, where the paste was refused, is ended as well.
    QTimer::singleShot(0, [&figures] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            figures.boxShown = qobject_cast<QMessageBox *>(box) != nullptr;
            box->done(0);
        }
    });
    encipher->click();
    QApplication::processEvents();
    figures.roadPeak = KeyMemoryStatusBytes("VmHWM:");
    figures.after = KeyMemoryStatusBytes("VmRSS:");
    return figures;
}
