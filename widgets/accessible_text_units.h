#pragma once

#include <cstdint>
#include <utility>

#include <QAccessible>
#include <QStringView>

// What the program's texts tell a screen reader, read by the text areas and the key field alike.

// The most characters that one reply or one event hands a screen reader. A reply travels as one
// message on the accessibility bus, whose size is limited: a larger one gets the program
// disconnected. A reply for a longer range gives its first kAccessibleTextLimit characters.
constexpr std::int64_t kAccessibleTextLimit = 1 << 20;

// How far around an offset a word or sentence is looked for: a unit longer than this is cut.
constexpr std::int64_t kAccessibleUnitWindow = 4096;

// The word or sentence around `pos` in `window`, as AT-SPI's WORD_START and SENTENCE_START units
// have them: from the start of one word (or sentence) to the start of the next, so that the spaces
// and signs after a word belong to it; before the first word, from the window's start; at the
// window's end, the last one. Offsets within the window; a unit that runs past an end of the
// window is cut there. `type` is WordBoundary or SentenceBoundary.
std::pair<qsizetype, qsizetype> AccessibleUnitAround(QStringView window, qsizetype pos,
                                                     QAccessible::TextBoundaryType type);
