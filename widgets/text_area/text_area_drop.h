#pragma once

#include <optional>

#include <QByteArray>

class QDragMoveEvent;
class QDropEvent;
class TextAreaEditor;

// Drops onto a text area: one local file is handed back to the area (its fileDropped); text is inserted
// where it is dropped, as a paste inserts it. Several files, or anything onto a read-only area, are
// refused. Every drop is a copy: a move would have the source delete what it gave. Drops keep no
// state between events.
class TextAreaDrops
{
public:
    explicit TextAreaDrops(TextAreaEditor &area)
        : m_area(area)
    {}

    void dragMove(QDragMoveEvent &event) const; // a drag entering the area, or moving over it
    // The name of the one local file dropped (the system's bytes, as the drop's URL holds them:
    // UTF-8 or not), which the area hands on and leaves its text alone; none for anything else.
    std::optional<QByteArray> drop(QDropEvent &event) const;

private:
    TextAreaEditor &m_area;
};
