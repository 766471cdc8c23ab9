#include "frame/text_codec.h"

#include "core/windows1252.h"

QChar ToQChar(unsigned char byte)
{
    return QChar(cp1252::toUnicode(byte));
}

QString ToQString(std::string_view bytes, std::string_view more)
{
    // Filled in place: texts reach hundreds of megabytes, and one pass without a second copy is
    // what keeps showing them cheap.
    QString out(static_cast<qsizetype>(bytes.size() + more.size()), Qt::Uninitialized);
    QChar *p = out.data();
    for (std::string_view piece : {bytes, more}) {
        for (char c : piece)
            *p++ = ToQChar(static_cast<unsigned char>(c));
    }
    return out;
}

std::string FromQString(const QString &text)
{
    return cp1252::encode(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                              static_cast<std::size_t>(text.size())));
}
