#pragma once

#include <optional>

#include <QKeySequence>
#include <QString>

// A caption of the standard edit menu: the text of Qt's own line edit menu, so that it comes
// translated with Qt's catalogue, and the shortcut of `key` after a tab when there is one.
QString EditMenuCaption(const char *text, std::optional<QKeySequence::StandardKey> key = std::nullopt);
