#pragma once

#include "tests/support/bytes.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/main_window_fixture.h"
#include "widgets/status_indicator.h"
#include "widgets/text_area/text_area.h"

#include <optional>
#include <string>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A temporary folder for files, whose entries get their permissions back at the end so that the
// folder can be removed.
class TemporaryFolder
{
public:
    TemporaryFolder() = default;
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    ~TemporaryFolder()
    {
        for (const QString &name : entriesOf(m_dir.path()))
            ::chmod(QFile::encodeName(path(name)).constData(), 0755);
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// A temporary folder for files and no window: for the file functions beneath the buttons.
class FileFunctionTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.path(name); }

    TemporaryFolder dir;
};

// The main window with its file dialogs answered from a queue and a temporary folder for files.
class FileActionTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        MainWindowFixture::SetUp();
    }

    QString path(const QString &name) const { return dir.path(name); }
    bool shown(const char *indicator) const { return control<StatusIndicator>(indicator)->isVisible(); }
    // Presses a file button with the dialog answering `chosen` (nothing: cancelled).
    void pressChoosing(const char *button, std::optional<QString> chosen)
    {
        dialogs.push(std::move(chosen));
        press(button);
    }
    const std::vector<DialogAnswers::Run> &runs() const { return dialogs.runs(); }
    using Run = DialogAnswers::Run;

    TemporaryFolder dir;
    DialogAnswers dialogs;
};
