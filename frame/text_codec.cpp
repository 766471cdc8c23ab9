#include "frame/text_codec.h"

#include "core/huge_pages.h"
#include "core/line_breaks.h"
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
    auto *p = reinterpret_cast<char16_t *>(out.data());
    AdviseHugePages(p, static_cast<std::size_t>(out.size()) * sizeof(char16_t)); // before the first touch
    cp1252::decodeInto(bytes, p);
    cp1252::decodeInto(more, p + bytes.size());
    return out;
}

QByteArray ToUtf8(std::string_view bytes, std::string_view more)
{
    QByteArray out(static_cast<qsizetype>(cp1252::utf8Size(bytes) + cp1252::utf8Size(more)),
                   Qt::Uninitialized);
    AdviseHugePages(out.data(), static_cast<std::size_t>(out.size())); // before the first touch
    cp1252::encodeUtf8Into(more, cp1252::encodeUtf8Into(bytes, out.data()));
    return out;
}

namespace {

std::u16string_view units(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace

std::string FromQString(const QString &text)
{
    return cp1252::encode(units(text));
}

std::string FromQStringWithCrLfBreaks(const QString &text)
{
    return EncodeWithCrLfBreaks(units(text));
}
