#pragma once

#include "core/text/text_model.h"
#include "widgets/text_area/text_area_metrics.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <QBasicTimer>

class QObject;

// Where the bytes of a TextModel stand along their lines in one font, and how wide the widest line
// is. Lines are never wrapped; x is counted from the start of a line. A position far along a long
// line costs at most one stride's walk from a cached checkpoint, so only what is shown is laid out.
// A large text is measured a piece at a time from the event loop; until its last line is measured,
// scrollWidth() is the most that any line left could be wide.
class TextLayout
{
public:
    using Pos = TextModel::Pos;

    // The measure timer's events go to timerOwner, which hands them to measureMore().
    TextLayout(const TextModel &model, const QFont &font, QObject *timerOwner);

    const ByteMetrics &metrics() const { return m_metrics; }
    // New metrics; the caller measures the text anew (measureAll).
    void setFont(const QFont &font) { m_metrics = ByteMetrics(font); }

    qreal xOf(Pos pos) const; // in the line of pos
    Pos positionInLine(std::size_t line, qreal x) const; // the position nearest x
    // The last checkpoint whose x is at or before x: its position and x.
    std::pair<Pos, qreal> checkpointBeforeX(std::size_t line, qreal x) const;

    // The width the horizontal scroll range must reach, margins left out.
    qreal scrollWidth() const { return std::max(m_maxWidth, m_widthBound); }

    // After the model took a new whole text (or the font changed): measures it anew, a small text
    // at once, a large one from the event loop.
    void measureAll();
    bool isMeasureTimer(int timerId) const { return timerId == m_measureTimer.timerId(); }
    bool isMeasuring() const { return m_measureTimer.isActive(); }
    void measureMore(); // one turn of the event loop's share of the measuring
    // After every change of content made through the model.
    void contentChanged();
    // Only a cache: dropped when memory runs out, the scroll range may then come out short.
    void forgetCheckpoints() { m_checkpoints.clear(); }

private:
    // x positions every kCheckpointStride bytes along one long line, filled lazily from its start.
    struct Checkpoints
    {
        Pos lineStart = 0;
        std::vector<qreal> x; // x[k]: x of position lineStart + k * kCheckpointStride
        std::uint64_t lastUse = 0;
    };
    static constexpr Pos kCheckpointStride = 1024;

    qreal walk(qreal x, Pos from, Pos to) const;
    Checkpoints &checkpointsFor(Pos lineStart) const;
    // The last checkpoint at or before pos: its position and x.
    std::pair<Pos, qreal> checkpointBefore(std::size_t line, Pos pos) const;
    void measureLines(Pos budget); // from m_measuredLines on, about `budget` bytes' worth
    // The first part at once, the rest from the event loop while lines remain (m_widthBound set).
    void measureFromLoop();
    Pos longestLine() const;
    qreal widestByte() const; // the widest any byte can be: an advance, a mark or a tab
    // How much the bytes [from, to) inserted into a long line can widen it, never less.
    qreal insertedWidth(Pos from, Pos to) const;
    void keepCheckpointsBefore(Pos from);

    const TextModel &m_model;
    QObject *m_timerOwner;
    ByteMetrics m_metrics;
    mutable std::vector<Checkpoints> m_checkpoints;
    mutable std::uint64_t m_useClock = 0;
    qreal m_maxWidth = 0; // the widest line measured
    std::size_t m_measuredLines = 0; // lines [0, m_measuredLines) are in m_maxWidth
    qreal m_widthBound = 0; // while lines are left to measure: the most any of them can be wide
    QBasicTimer m_measureTimer;
};
