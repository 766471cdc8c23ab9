#include "widgets/accessible_text_units.h"

#include <algorithm>

#include <QString>
#include <QTextBoundaryFinder>

namespace {

// Whether the finder stands where a unit starts: every sentence boundary is one, a word boundary
// only where a word (letters or digits) follows, not before a space or a sign.
bool startsUnit(const QTextBoundaryFinder &finder, QAccessible::TextBoundaryType type)
{
    return type == QAccessible::SentenceBoundary
        || finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem);
}

} // namespace

std::pair<qsizetype, qsizetype> AccessibleUnitAround(QStringView window, qsizetype pos,
                                                     QAccessible::TextBoundaryType type)
{
    const qsizetype size = window.size();
    pos = std::clamp<qsizetype>(pos, 0, size);
    if (size == 0)
        return {0, 0};
    // At the end there is no character: the unit is the one of the last character.
    if (pos == size)
        --pos;
    QTextBoundaryFinder finder(type == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                                                     : QTextBoundaryFinder::Word,
                               window.toString());
    finder.setPosition(pos);
    qsizetype start = pos;
    if (!finder.isAtBoundary() || !startsUnit(finder, type)) {
        start = 0;
        while (finder.toPreviousBoundary() > 0) {
            if (startsUnit(finder, type)) {
                start = finder.position();
                break;
            }
        }
    }
    finder.setPosition(pos);
    qsizetype end = size;
    while (finder.toNextBoundary() >= 0 && finder.position() < size) {
        if (startsUnit(finder, type)) {
            end = finder.position();
            break;
        }
    }
    return {start, end};
}
