#pragma once

#include "core/scoped_override.h"

#include <functional>
#include <optional>

#include <QString>

class QWidget;

// One of the main window's four file dialogs. Each keeps its own FileName: the name it proposes
// when it opens, and the full path the user chose when it was last confirmed.
class FileDialog
{
public:
    enum class Kind { Open, Save };

    // Filter is "description|pattern" with one file type; DefaultExt is stored as "*.ext" (or
    // "*.*" for none).
    FileDialog(Kind kind, QString filter, QString defaultExt, QString fileName = QString());

    Kind kind() const { return m_kind; }
    QString Filter;
    QString DefaultExt;
    QString FileName;

    // Shows the dialog modally over `parent`; true when the user confirmed a name, which is then
    // in FileName as a full path. On cancel FileName keeps its value. Fails with the system's text
    // ("Too many open files") when the process cannot open the descriptors a dialog needs.
    bool Execute(QWidget *parent);

    // The dialog's filter as Qt's file dialog takes it, and the suffix it adds to a bare name.
    QString qtNameFilter() const;
    QString qtDefaultSuffix() const;

    // Tests answer the dialogs instead of a user: the function gets the dialog as it would open
    // (settings and proposed FileName) and returns the chosen path, or nothing for cancel.
    using Answer = std::function<std::optional<QString>(const FileDialog &)>;
    // Answers every dialog for as long as it lives; the answer before it returns when it goes.
    class ScopedTestAnswer : public ScopedOverride<Answer>
    {
    public:
        explicit ScopedTestAnswer(Answer answer);
    };

private:
    Kind m_kind;
};
