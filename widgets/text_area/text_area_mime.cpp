#include "widgets/text_area/text_area_mime.h"

#include "core/huge_pages.h"
#include "frame/text_codec.h"
#include "widgets/text_area/text_area_editor.h"

#include <cstring>
#include <exception>
#include <utility>

#include <QLatin1StringView>
#include <QStringList>

namespace {

const QLatin1StringView kPlainText("text/plain");
// Offered beside text/plain, so that a program asking for it by name gets the UTF-8 made here.
const QLatin1StringView kUtf8Text("text/plain;charset=utf-8");

} // namespace

TextAreaMime::TextAreaMime(const QObject *owner, const TextModel &model, Pos from, Pos to)
    : HandedOverBytes(QString::fromLatin1(kTextAreaBytesMimeType))
    , m_owner(owner)
    , m_model(&model)
    , m_revision(model.revision())
    , m_from(from)
    , m_to(to)
{}

TextAreaMime::TextAreaMime(TextSnapshot copied)
    : HandedOverBytes(QString::fromLatin1(kTextAreaBytesMimeType))
    , m_copied(std::move(copied))
{}

std::optional<TextSnapshot> TextAreaMime::handedOver() const
{
    if (!m_model)
        return m_copied;
    if (!isCurrent())
        return std::nullopt;
    // The selection as it is now, kept for the transfer however the area changes during it.
    return m_model->snapshot(m_from, m_to);
}

bool TextAreaMime::isCurrent() const
{
    // The owner is tested before the model is read: m_model is a plain pointer, and would dangle
    // once the owner is gone.
    return !m_model || (m_owner && m_model->revision() == m_revision);
}

QStringList TextAreaMime::formats() const
{
    if (!isCurrent())
        return {};
    return {QString::fromLatin1(kTextAreaBytesMimeType), QString(kPlainText), QString(kUtf8Text)};
}

bool TextAreaMime::hasFormat(const QString &mimeType) const
{
    return isCurrent()
        && (mimeType == QLatin1StringView(kTextAreaBytesMimeType) || mimeType == kPlainText
            || mimeType == kUtf8Text);
}

QVariant TextAreaMime::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (!isCurrent())
        return {};
    try {
        if (mimeType == QLatin1StringView(kTextAreaBytesMimeType))
            return bytes();
        if (mimeType == kUtf8Text)
            return utf8();
        if (mimeType == kPlainText) {
            // Another program asks for bytes: text/plain travels as UTF-8, made from the bytes.
            if (type.id() == QMetaType::QByteArray)
                return utf8();
            return text();
        }
    } catch (const std::exception &) {
        // Out of memory for the bytes or their text: nothing is offered rather than a part.
    }
    return {};
}

QByteArray CopyOfBytes(std::pair<std::string_view, std::string_view> pieces)
{
    const auto [first, second] = pieces;
    QByteArray out(static_cast<qsizetype>(first.size() + second.size()), Qt::Uninitialized);
    AdviseHugePages(out.data(), static_cast<std::size_t>(out.size())); // before the first touch
    if (!first.empty())
        std::memcpy(out.data(), first.data(), first.size());
    if (!second.empty())
        std::memcpy(out.data() + first.size(), second.data(), second.size());
    return out;
}

QByteArray TextAreaMime::bytes() const
{
    return CopyOfBytes(m_model ? m_model->pieces(m_from, m_to) : m_copied.pieces());
}

QByteArray TextAreaMime::utf8() const
{
    const auto [first, second] = m_model ? m_model->pieces(m_from, m_to) : m_copied.pieces();
    return ToUtf8(first, second);
}

QString TextAreaMime::text() const
{
    const auto [first, second] = m_model ? m_model->pieces(m_from, m_to) : m_copied.pieces();
    return ToQString(first, second);
}
