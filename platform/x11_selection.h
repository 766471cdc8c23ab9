#pragma once

#include "core/scoped_override.h"
#include "core/text/text_snapshot.h"

#include <chrono>
#include <optional>

#include <QMimeData>
#include <QString>

// Clipboard data whose text is bytes in Windows-1252. On X11, when another program asks for its
// text ("UTF8_STRING", "text/plain", "text/plain;charset=utf-8", "TEXT" as UTF-8, "STRING" as
// Latin-1) or for its bytes (under `bytesFormat`), the answer is made from the bytes a part at a
// time, as the program reads it (the INCR protocol for anything longer than one part), rather
// than whole through Qt: beside the bytes it needs one part's buffer, however long the text and
// however many programs read at once. The list of targets, every other target and every other
// platform go Qt's way, through the QMimeData functions, which must give the same bytes.
class HandedOverBytes : public QMimeData
{
    Q_OBJECT

public:
    explicit HandedOverBytes(QString bytesFormat);

    // The bytes to hand over, taken when a program asks; nothing when none are offered any more
    // (Qt's way then answers). A transfer keeps what it took until the program has read it all.
    virtual std::optional<TextSnapshot> handedOver() const = 0;
    const QString &bytesFormat() const { return m_bytesFormat; }

private:
    QString m_bytesFormat;
};

// The transfers to other programs under way (for tests: each ends, whatever the program does).
int X11HandoversInProgress();

// How long a program may leave a part unread before its transfer is dropped, as Qt drops its own;
// the one before returns when it goes (tests shorten it).
class ScopedHandoverTimeout : public ScopedOverride<std::chrono::milliseconds>
{
public:
    explicit ScopedHandoverTimeout(std::chrono::milliseconds timeout);
};
