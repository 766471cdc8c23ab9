#include "widgets/b.h"
#include "ui_b.h"
#include <QWidget>
#include "core/text/m.h"
