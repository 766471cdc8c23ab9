#pragma once

#include "gui_support/file_dialog.h"
#include "tests/ui/main_window_fixture.h"
#include "widgets/status_indicator.h"
#include "widgets/text_area.h"

#include <deque>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The 256 byte values in order.
inline std::string everyByte()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The main window with its file dialogs answered from a queue and a temporary folder for files.
class FileActionTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every dialog run is answered from `answers` (cancel once they run out) and recorded.
        FileDialog::setTestAnswer([this](const FileDialog &dialog) -> std::optional<QString> {
            runs.push_back({&dialog, dialog.FileName});
            if (answers.empty())
                return std::nullopt;
            std::optional<QString> answer = answers.front();
            answers.pop_front();
            return answer;
        });
        MainWindowFixture::SetUp();
    }

    void TearDown() override
    {
        // Give the folder's entries back their permissions so that they can be removed.
        for (const QString &name : entriesOf(dir.path()))
            ::chmod(QFile::encodeName(path(name)).constData(), 0755);
        MainWindowFixture::TearDown();
        FileDialog::setTestAnswer({});
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    TextArea *area(const char *name) const { return window->findChild<TextArea *>(QLatin1String(name)); }
    bool shown(const char *indicator) const
    {
        return window->findChild<StatusIndicator *>(QLatin1String(indicator))->isVisible();
    }
    // Presses a file button with the dialog answering `chosen` (nothing: cancelled).
    void pressChoosing(const char *button, std::optional<QString> chosen)
    {
        answers.push_back(std::move(chosen));
        press(button);
    }

    struct Run
    {
        const FileDialog *dialog;
        QString proposed;
    };

    QTemporaryDir dir;
    std::deque<std::optional<QString>> answers;
    std::vector<Run> runs;
};
