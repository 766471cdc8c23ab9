#include "widgets/b.h"
#include "ui_b.h"
#include <QWidget>
