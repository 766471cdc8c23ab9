/*
 * Forms the title from the running executable's path on the first call made while Qt's application
 * object exists, then answers from the stored copy.
 */
#include "frame/application_title.h"

#include "core/windows1252.h"
#include "frame/text_codec.h"

#include <optional>

#include <QCoreApplication>
#include <QString>

namespace {

std::optional<std::string> &formedTitle()
{
    static std::optional<std::string> title;
    return title;
}

} // namespace

std::string ApplicationTitleFromPath(std::string_view executablePath)
{
    std::string_view name = executablePath;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The first dot counts, not the last: "My.Tool.exe" gives "My", and ".tool" gives an empty
    // title.
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);

    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(cp1252::toLower(static_cast<unsigned char>(title[i])));
    return title;
}

const std::string &ApplicationTitle()
{
    if (!formedTitle()) {
        static const std::string notYetKnown;
        // Nothing is stored here, so a later call can still form the title; a reference kept from
        // this early return stays empty.
        if (!QCoreApplication::instance())
            return notYetKnown;
        // The file name is Unicode on the desktop; a character Windows-1252 cannot hold shows as "?".
        formedTitle() = ApplicationTitleFromPath(FromQString(QCoreApplication::applicationFilePath()));
    }
    return *formedTitle();
}
