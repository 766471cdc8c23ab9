#pragma once

#include "core/text/text_model.h"
#include "widgets/text_area/text_area_layout.h"

#include <QList>
#include <QPointF>

class QColor;
class QPainter;
class QPalette;
class QRect;
class QString;

// Draws what a text area's viewport shows: the lines in view with their selection, the input
// method's preedit text and the caret. Bytes are drawn as glyphs of the raw font in two runs (plain
// and selected ink), the few the raw font lacks as text, control bytes as boxed mnemonics.
class TextAreaPainter
{
public:
    using Pos = TextModel::Pos;

    // Which part of the text the viewport shows.
    struct View
    {
        int firstLine = 0; // at the top of the viewport
        int lines = 0; // how many lines fit, the last partly shown included
        qreal scrollX = 0; // how far the view is scrolled to the right
        qreal left = 0; // the viewport x of a line's x = 0
        qreal width = 0; // the viewport's width
        bool showSelection = false;
    };

    TextAreaPainter(QPainter &painter, const QPalette &palette, const TextModel &model,
                    const TextLayout &layout);

    void paintLines(const View &view);
    // The preedit text over the text at the caret's rectangle, underlined.
    void paintPreedit(const QRect &caret, const QString &preedit);
    void paintCaret(const QRect &caret);

private:
    void paintLine(std::size_t line, qreal top);
    // The first byte of [start, end) that reaches into the view, and its x.
    std::pair<Pos, qreal> firstShown(std::size_t line, Pos end) const;
    void paintSelection(Pos start, Pos end, qreal top);
    void paintByte(unsigned char byte, qreal x, qreal top, bool selected);
    void paintMark(unsigned char byte, qreal x, qreal top, bool selected);
    void flush(QList<quint32> &glyphs, QList<QPointF> &positions, const QColor &color);

    QPainter &m_painter;
    const QPalette &m_palette;
    const TextModel &m_model;
    const TextLayout &m_layout;
    const ByteMetrics &m_metrics;
    View m_view;
    Pos m_selStart = 0;
    Pos m_selEnd = 0;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
    QList<quint32> m_selectedGlyphs;
    QList<QPointF> m_selectedPositions;
};
