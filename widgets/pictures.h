#pragma once

#include <QPixmap>
#include <QString>

// Makes the program's pictures (a resource in a static library) available; call before loading
// any of them. Harmless to call again.
void InitPictureResources();

// Loads a picture whose bottom-left pixel gives its transparent colour: every pixel of that
// colour becomes transparent, so the button face or the window shows through.
QPixmap LoadTransparentPicture(const QString &path);
