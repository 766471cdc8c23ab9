// The road a save takes, from what the file and its folder tell: no file, root or special file
// system is needed to see each choice.
#include "core/files/save_road.h"
#include "tests/support/row_name.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// A file with one name, no mount on it, in a folder that takes a copy which carries all it carries:
// the facts of the ordinary save over a file. Each row changes what it names.
constexpr SaveFacts kOrdinary {.exists = true,
                               .links = 1,
                               .mountPoint = false,
                               .hiddenNameFits = true,
                               .folderTakesNewFile = true,
                               .copyTakesAll = true};

SaveFacts with(SaveFacts facts, void (*change)(SaveFacts &))
{
    change(facts);
    return facts;
}

struct RoadRow
{
    const char *name;
    SaveFacts facts;
    SaveRoad road;
};

const RoadRow kRoadRows[] = {
    {"ANewFile", SaveFacts {}, SaveRoad::NewFile},
    // What a new file's folder would say does not matter: the new file's own road reports it.
    {"ANewFileInAFolderThatTakesNone", with(SaveFacts {}, [](SaveFacts &f) { f.folderTakesNewFile = false; }),
     SaveRoad::NewFile},
    {"OneLink", kOrdinary, SaveRoad::CopyAndRename},
    {"SeveralLinks", with(kOrdinary, [](SaveFacts &f) { f.links = 3; }), SaveRoad::InPlace},
    {"AMountPoint", with(kOrdinary, [](SaveFacts &f) { f.mountPoint = true; }), SaveRoad::InPlace},
    {"AFileTheCopyCannotTakeTheAttributesOf", with(kOrdinary, [](SaveFacts &f) { f.copyTakesAll = false; }),
     SaveRoad::InPlace},
    {"AFolderThatWillNotTakeANewFile",
     with(kOrdinary,
          [](SaveFacts &f) {
              f.folderTakesNewFile = false;
              f.copyTakesAll = false;
          }),
     SaveRoad::InPlace},
    {"AHiddenNameTooLongForTheFolder", with(kOrdinary, [](SaveFacts &f) { f.hiddenNameFits = false; }),
     SaveRoad::InPlace},
};

class ChooseRoad : public testing::TestWithParam<RoadRow>
{
};

TEST_P(ChooseRoad, FromWhatTheFileAndItsFolderTell)
{
    EXPECT_EQ(ChooseSaveRoad(GetParam().facts), GetParam().road);
}

INSTANTIATE_TEST_SUITE_P(Table, ChooseRoad, testing::ValuesIn(kRoadRows), RowName());

struct RenameRow
{
    const char *name;
    int errorNumber;
    bool inPlace;
};

const RenameRow kRenameRows[] = {
    {"AMountPointSeenOnlyByTheRename", EBUSY, true},
    {"AnotherFileSystem", EXDEV, true},
    // The file may not be replaced, or the disk failed: the save reports it.
    {"NotPermitted", EPERM, false},
    {"AnInputOutputError", EIO, false},
};

class RenameFailure : public testing::TestWithParam<RenameRow>
{
};

TEST_P(RenameFailure, LeadsInPlaceOnlyWhereTheFileCanStillBeWritten)
{
    EXPECT_EQ(RenameFailureLeadsInPlace(GetParam().errorNumber), GetParam().inPlace);
}

INSTANTIATE_TEST_SUITE_P(Table, RenameFailure, testing::ValuesIn(kRenameRows), RowName());

} // namespace
