// The comparison of the two record files' ends on its own, for the histories a
// real pair of files seldom shows: lines that repeat, windows that do not
// reach the file's start, gaps too large to be a torn write.
#include "collect/RecordTails.h"

#include <gtest/gtest.h>
#include <string>

namespace yoklama {
namespace {

std::string lines(std::initializer_list<const char*> ls) {
    std::string out;
    for (const char* l : ls)
        out.append(l).append("\r\n");
    return out;
}

TailRepair plan(const std::string& data, const std::string& backup, std::size_t lag = 1 << 20) {
    return planTailRepair({data, static_cast<std::int64_t>(data.size())},
                          {backup, static_cast<std::int64_t>(backup.size())}, lag);
}

// Records read again and again (all records, never cleared) repeat whole runs
// of lines: of the explanations that fit, the one that changes least is the
// torn write.
TEST(RecordTailsTest, RepeatingLinesTakeTheSmallestMend) {
    const std::string run = lines({"A", "L", "M", "N"});
    // The data file got A of the third round; the backup file did not.
    TailRepair r = plan(run + run + lines({"A"}), run + run);
    EXPECT_TRUE(r.related);
    EXPECT_EQ(r.backup.append, lines({"A"}));
    EXPECT_FALSE(r.data.changes());
    // The data file was cut inside L of the second round, which the backup
    // file holds whole (a power cut): one line's rest, not three lines.
    r = plan(run + lines({"A"}) + "L", run + lines({"A", "L"}));
    EXPECT_EQ(r.data.append, "\r\n");
    EXPECT_TRUE(r.data.completes);
    EXPECT_FALSE(r.backup.changes());
    // Both files agree: nothing, though the same lines stand further back.
    r = plan(run + run, run + run);
    EXPECT_TRUE(r.related);
    EXPECT_FALSE(r.data.changes() || r.backup.changes());
}

// Two equal punches in a row (one person, the same second) where a kill
// fell between the two writes of the second: the backup file lacks one line
// that equals its own last line. Its last lines then also stand at the data
// file's very end, but the data file is longer: the backup file is behind.
TEST(RecordTailsTest, EqualPunchesAtTheCutLeaveTheBackupBehind) {
    for (const auto& [data, backup] :
         {std::pair{lines({"A", "A", "B", "B"}), lines({"A", "A", "B"})},
          std::pair{lines({"A", "B", "B"}), lines({"A", "B"})}, std::pair{lines({"B", "B"}), lines({"B"})}}) {
        SCOPED_TRACE(data);
        const TailRepair r = plan(data, backup);
        EXPECT_TRUE(r.related);
        EXPECT_EQ(r.backup.append, lines({"B"}));
        EXPECT_FALSE(r.data.changes());
    }
}

TEST(RecordTailsTest, WhatIsNoTornWriteIsLeftAlone) {
    const std::string block = lines({"B1", "B2", "B3", "B4"});
    // More than a block behind: another cause, not ours to mend.
    TailRepair r = plan(lines({"X", "Y"}) + block, lines({"X", "Y"}), block.size() - 1);
    EXPECT_FALSE(r.related);
    r = plan(lines({"X", "Y"}) + block, lines({"X", "Y"}), block.size());
    EXPECT_EQ(r.backup.append, block);
    // The last two lines of the file behind stand together nowhere in the other.
    EXPECT_FALSE(plan(lines({"X", "Y", "C"}), lines({"Z", "Y"})).related);
    // The data file never gets whole lines it lacks: the backup file holds them
    // beyond anything our writes leave.
    r = plan(lines({"X", "Y"}), lines({"X", "Y", "C"}));
    EXPECT_FALSE(r.data.changes());
    EXPECT_FALSE(r.backup.changes());
    // A window that starts inside a line and holds no whole line before the
    // unfinished one tells nothing.
    const std::string longLine(100, '7');
    const std::string data = lines({longLine.c_str()}) + "001,";
    EXPECT_FALSE(planTailRepair({std::string_view(data).substr(50), static_cast<std::int64_t>(data.size())},
                                {data.substr(0, data.size() - 4), static_cast<std::int64_t>(data.size() - 4)},
                                1 << 20)
                     .related);
}

// Both files ending in the same unfinished line is no state our writes leave (the data file takes each line
// whole before the backup file gets any of it); an older program that ends its
// last record without CR LF, with the backup file copied from the data file,
// does. Cutting it takes a whole record out of both files.
TEST(RecordTailsTest, TheSameUnfinishedLineInBothFilesIsNotCut) {
    const std::string both =
        lines({"001,0000000001,1,2021/03/05,08:07:09,2,1", "001,0000000002,1,2021/03/05,08:08:09,2,1"}) +
        "001,0000000003,1,2021/03/05,08:09:09,2,1";
    const TailRepair r = plan(both, both);
    EXPECT_FALSE(r.data.changes()) << "data file cut to " << r.data.cutTo << ", taking '" << r.data.cut
                                   << "'";
    EXPECT_FALSE(r.backup.changes()) << "backup file cut to " << r.backup.cutTo << ", taking '"
                                     << r.backup.cut << "'";
}

// A conversion killed inside its first block writes into a data file created by that run and leaves the
// backup file empty: no shared lines, so the torn line is taken for another
// program's, kept with a CR LF (a malformed record) and the backup file never
// gets the block's whole lines. The same with a backup file whose disk was
// full at the first line of a run.
TEST(RecordTailsTest, AnEmptyBackupFileIsBehindTheDataFileFromItsStart) {
    const std::string whole =
        lines({"007,000012,00,2021/03/05,08:07:09", "007,000013,00,2021/03/05,08:08:09"});
    TailRepair r = plan(whole + "007,000014,00,2021/0", "");
    EXPECT_TRUE(r.related);
    EXPECT_EQ(r.data.cutTo, static_cast<std::int64_t>(whole.size()));
    EXPECT_EQ(r.backup.append, whole);

    r = plan(whole, ""); // the backup's disk was full at the first line
    EXPECT_EQ(r.backup.append, whole);
    EXPECT_FALSE(r.data.changes());

    const std::string torn = whole + "007,000014,00,2021/0";
    const FileTail data{torn, static_cast<std::int64_t>(torn.size())};
    EXPECT_FALSE(planTailRepair(data, {"", 0, true}, 1 << 20).related) << "a backup file made just now";
    EXPECT_FALSE(planTailRepair(data, {"", 0}, whole.size() - 1).related) << "more than a block";
    EXPECT_FALSE(plan("a\nb\nc", "").related) << "lines of another program";
    // Another program's lines in both files, the last without its line end.
    EXPECT_FALSE(plan("a\nb\nc", "a\nb\n").related);
}

} // namespace
} // namespace yoklama
