#include "widgets/edit_menu.h"

#include <QCoreApplication>

QString EditMenuCaption(const char *text, std::optional<QKeySequence::StandardKey> key)
{
    QString out = QCoreApplication::translate("QLineEdit", text);
    if (key) {
        const QString s = QKeySequence(*key).toString(QKeySequence::NativeText);
        if (!s.isEmpty())
            out += QLatin1Char('\t') + s;
    }
    return out;
}
