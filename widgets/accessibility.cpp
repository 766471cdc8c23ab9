#include "widgets/accessibility.h"

#include "widgets/bevel_panel.h"
#include "widgets/status_indicator.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollArea>

namespace {

// A window whose hidden parts are no part of its tree: the main window's scroll bars and the
// fillers that hold them stay hidden while the whole layout shows, and a screen reader that walks
// the tree would find them.
class ShownPartsWindow : public QAccessibleWidget
{
public:
    explicit ShownPartsWindow(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {}

    int childCount() const override { return static_cast<int>(shownParts().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> parts = shownParts();
        return index >= 0 && index < parts.size() ? QAccessible::queryAccessibleInterface(parts.at(index))
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? static_cast<int>(shownParts().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    QList<QWidget *> shownParts() const
    {
        QList<QWidget *> parts;
        for (QObject *child : widget()->children()) {
            auto *part = qobject_cast<QWidget *>(child);
            if (part && !part->isWindow() && !part->isHidden())
                parts.push_back(part);
        }
        return parts;
    }
};

QAccessibleInterface *roleFor(const QString &, QObject *object)
{
    // A scroll area that is a window of its own (the main window scrolls when the screen is too
    // small for it) is a window to a screen reader, not the scroll area it is to Qt.
    if (auto *window = qobject_cast<QScrollArea *>(object); window && window->isWindow())
        return new ShownPartsWindow(window);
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
