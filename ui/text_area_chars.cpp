/*
 * Converts between the area's Windows-1252 bytes and Qt strings, one character per byte when
 * decoding.
 */
#include "ui/text_area_chars.h"

#include "core/windows1252.h"

QString textAreaChars(std::string_view bytes)
{
    // The storage starts uninitialised, which holds only because the loop writes exactly one
    // character per byte.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar *p = out.data();
    for (char c : bytes)
        *p++ = QChar(cp1252::toUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string textAreaBytes(const QString &text)
{
    return cp1252::encode(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                              static_cast<std::size_t>(text.size())));
}
