#pragma once

class QDragMoveEvent;
class QDropEvent;
class TextAreaEditor;

// Drops onto a text area: one local file is handed on (the area's fileDropped); text is inserted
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
    void drop(QDropEvent &event) const;

private:
    TextAreaEditor &m_area;
};
