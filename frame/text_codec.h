#pragma once

#include <string>
#include <string_view>

#include <QByteArray>
#include <QChar>
#include <QString>

// The one place where the program's texts, Windows-1252 bytes, meet Qt's UTF-16 text. Every byte
// is one character and comes back unchanged; a character that Windows-1252 cannot hold becomes "?".

QChar ToQChar(unsigned char byte);

// The characters of `bytes` followed by those of `more` (for a text held in two pieces).
QString ToQString(std::string_view bytes, std::string_view more = {});

// The UTF-8 of the same characters, made straight from the bytes with no UTF-16 text in between:
// what other programs get as text/plain. The 0 byte is U+0000, one 0 byte.
QByteArray ToUtf8(std::string_view bytes, std::string_view more = {});

std::string FromQString(const QString &text);
// The same with every line break made a CR LF pair, in one pass.
std::string FromQStringWithCrLfBreaks(const QString &text);
