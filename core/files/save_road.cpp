#include "core/files/save_road.h"

#include <cerrno>

SaveRoad ChooseSaveRoad(const SaveFacts &facts)
{
    if (!facts.exists)
        return SaveRoad::NewFile;
    const bool copyCanTakeItsPlace = facts.links == 1 && !facts.mountPoint && facts.hiddenNameFits
        && facts.folderTakesNewFile && facts.copyTakesAll;
    return copyCanTakeItsPlace ? SaveRoad::CopyAndRename : SaveRoad::InPlace;
}

bool RenameFailureLeadsInPlace(int errorNumber)
{
    return errorNumber == EBUSY || errorNumber == EXDEV;
}
