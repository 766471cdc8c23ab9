#include "frame/application_title.h"

#include "frame/text_codec.h"

#include <optional>

#include <QCoreApplication>
#include <QString>

namespace {

// Lower case in Windows-1252: A-Z, the accented capitals 0xC0-0xDE except the multiplication sign
// 0xD7, and the four capitals the code page keeps in 0x80-0x9F (their small letters sit elsewhere).
unsigned char toLowerWindows1252(unsigned char byte)
{
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<unsigned char>(byte + 0x20);
    switch (byte) {
    case 0x8A: // S caron
        return 0x9A;
    case 0x8C: // OE ligature
        return 0x9C;
    case 0x8E: // Z caron
        return 0x9E;
    case 0x9F: // Y diaeresis
        return 0xFF;
    default:
        return byte;
    }
}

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
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);

    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(toLowerWindows1252(static_cast<unsigned char>(title[i])));
    return title;
}

const std::string &ApplicationTitle()
{
    if (!formedTitle()) {
        static const std::string notYetKnown;
        if (!QCoreApplication::instance())
            return notYetKnown;
        // The file name is Unicode on the desktop; a character Windows-1252 cannot hold shows as "?".
        formedTitle() = ApplicationTitleFromPath(FromQString(QCoreApplication::applicationFilePath()));
    }
    return *formedTitle();
}
