#pragma once

#include "core/text/text_model.h"
#include "platform/x11_selection.h"

#include <QByteArray>
#include <QMimeData>
#include <QPointer>

// Bytes held in (at most) two pieces in a buffer of their own, copied once.
QByteArray CopyOfBytes(std::pair<std::string_view, std::string_view> pieces);

// What a text area offers on the clipboard and as the X primary selection: the exact bytes
// (kTextAreaBytesMimeType) and their text ("text/plain", and "text/plain;charset=utf-8" by name),
// each made only when a program asks for it, so that offering costs nothing however much is
// selected; the text's UTF-8 is made straight from the bytes.
//
// Offered from the area (a selection): the bytes [from, to) of the model as they were when
// offered. They are read from the model when asked for, as long as the area lives and its content
// has not changed since; after that it offers nothing, never another text.
// Offered as a copy: a snapshot of the bytes, shared with the area rather than copied, giving those
// bytes whatever the area does next; a paste in this program takes the snapshot itself, another
// program gets the bytes or their text made when it asks.
// On X11 another program is handed the bytes or their text a part at a time, from a snapshot
// taken when it asks (see HandedOverBytes); the functions here give the same whole.
class TextAreaMime : public HandedOverBytes
{
    Q_OBJECT
public:
    using Pos = TextModel::Pos;

    // `owner` holds `model` and outlives its use: once it is gone the data offers nothing.
    TextAreaMime(const QObject *owner, const TextModel &model, Pos from, Pos to);
    explicit TextAreaMime(TextSnapshot copied);

    // Whether it still offers its bytes (a copy always does).
    bool isCurrent() const;
    // The copy's snapshot; null for a selection offered from the area.
    const TextSnapshot *copied() const { return m_model ? nullptr : &m_copied; }

    std::optional<TextSnapshot> handedOver() const override;
    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    // Never throws: Qt calls it from its own event handling, when another program pastes.
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QByteArray bytes() const;
    QString text() const;
    QByteArray utf8() const;

    QPointer<const QObject> m_owner; // null for a copy
    const TextModel *m_model = nullptr;
    std::uint64_t m_revision = 0;
    Pos m_from = 0;
    Pos m_to = 0;
    TextSnapshot m_copied;
};
