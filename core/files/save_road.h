#pragma once

#include <sys/types.h>

// The roads a save can take to put a text into a file.
enum class SaveRoad {
    // No file has the name: the text goes into a file made without a name, named once complete.
    NewFile,
    // A complete copy that carries all the file carried takes the file's place under its name.
    CopyAndRename,
    // The file itself is written over, its old content kept beside it meanwhile.
    InPlace,
};

// What the system tells of a save's target and its folder before the text is written. The facts
// are gathered in this order, each only where those before it leave the choice open, and the
// choice looks at a fact only where those before it leave it open.
struct SaveFacts
{
    bool exists = false; // the name leads to a file
    nlink_t links = 0; // the file's names: the others would not see a copy
    bool mountPoint = false; // something is mounted on the file, so no rename can replace it
    bool hiddenNameFits = false; // the copy's hidden name fits within the folder's limit on names
    bool folderTakesNewFile = false; // the folder took the copy
    bool copyTakesAll = false; // the copy took the file's owner, group, mode, ACL and attributes
};

// The road for a save whose target and folder are as `facts` say: a new file where there is none;
// a copy where one can take the file's place with all it carried; the file itself otherwise.
SaveRoad ChooseSaveRoad(const SaveFacts &facts);

// Whether a copy whose rename over the file failed with `errorNumber` leaves the file to be written
// in place: the file is a mount point seen only now (EBUSY), or lies on another file system than
// its folder's entry (EXDEV).
bool RenameFailureLeadsInPlace(int errorNumber);
