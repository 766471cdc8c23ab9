#pragma once

#include <QPixmap>
#include <QString>

// Loads a picture whose bottom-left pixel gives its transparent colour: every pixel of that
// colour becomes transparent, so the button face or the window shows through.
QPixmap LoadTransparentPicture(const QString &path);
