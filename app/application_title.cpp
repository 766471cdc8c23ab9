/*
 * Holds one title string for the whole process, empty until InitApplicationTitle sets it to the
 * path exactly as given.
 */
#include "app/application_title.h"

namespace {
std::string &title()
{
    static std::string value;
    return value;
}
} // namespace

std::string ApplicationTitleFromPath(std::string_view executablePath)
{
    return std::string(executablePath);
}

void InitApplicationTitle(std::string_view executablePath)
{
    title() = ApplicationTitleFromPath(executablePath);
}

// A later InitApplicationTitle call changes the string behind this reference.
const std::string &ApplicationTitle()
{
    return title();
}
