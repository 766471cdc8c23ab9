#include "ui/accessibility.h"

#include "ui/bevel_panel.h"
#include "ui/status_indicator.h"
#include "ui/uvelumo.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface *roleFor(const QString &, QObject *object)
{
    if (auto *window = qobject_cast<TfrmVelumo *>(object))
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
