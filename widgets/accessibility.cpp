#include "widgets/accessibility.h"

#include "widgets/bevel_panel.h"
#include "widgets/status_indicator.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollArea>

namespace {

QAccessibleInterface *roleFor(const QString &, QObject *object)
{
    // A scroll area that is a window of its own (the main window scrolls when the screen is too
    // small for it) is a window to a screen reader, not the scroll area it is to Qt.
    if (auto *window = qobject_cast<QScrollArea *>(object); window && window->isWindow())
        return new QAccessibleWidget(window, QAccessible::Window);
    if (auto *indicator = qobject_cast<StatusIndicator *>(object))
        return new QAccessibleWidget(indicator, QAccessible::Graphic);
    if (auto *panel = qobject_cast<BevelPanel *>(object))
        return new QAccessibleWidget(panel, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void InstallAccessibleRoles()
{
    static const bool installed = (QAccessible::installFactory(roleFor), true);
    (void)installed;
}
