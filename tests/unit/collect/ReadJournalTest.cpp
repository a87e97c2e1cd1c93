// The journal file of unfinished reads: what it keeps, what a torn update
// leaves, and several writers at once.
#include "collect/ReadJournal.h"
#include "platform/Errors.h"
#include "qtpath/QtPath.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace yoklama {
namespace {

JournalEntry entry(int siraNo, const std::string& model = "M1 (SBXPC)") {
    JournalEntry e;
    e.siraNo = siraNo;
    e.ip = "127.0.0.1";
    e.port = 4370 + siraNo;
    e.device = 1;
    e.model = model;
    e.dataPath = "/veri/data.txt";
    e.backupPath = "/yedek/backup.txt";
    e.stage = JournalStage::Writing;
    e.pid = 1234;
    e.host = "muhasebe";
    e.since = "2027-01-04 08:00:00";
    e.data = {{0, 0, 350, 1}, {1000, 28, -1, 0xfedcba9876543210ull}};
    e.backup = {{0, 0, 350, 1}, {990, 28, -1, 2}};
    return e;
}

class ReadJournalTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::filesystem::path path = toPath(dir.filePath(JournalFileName));

    JournalFile::State read(JournalContent& c) { return JournalFile::read(path, c); }
    QByteArray bytes() {
        QFile f(dir.filePath(JournalFileName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void overwrite(qint64 at, const QByteArray& with) {
        QFile f(dir.filePath(JournalFileName));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        f.write(with);
    }
};

// Every field comes back as it was written, control characters, the
// separators of the format and Turkish letters included.
TEST_F(ReadJournalTest, EveryFieldComesBackAsWritten) {
    JournalContent c;
    JournalEntry e = entry(7, "Nideka X 659 U");
    e.dataPath = "/veri\tklasörü/%20 şimdi\nveri.txt";
    e.rejectedPath = "/veri/reddedilen.txt";
    e.rejected = {{5, 2, 40, 9}, {45, 3, -1, 10}};
    e.rejected[1].found = true;
    e.data[1].found = true;
    e.backup[1].found = true;
    e.allRecords = true;
    e.markMoved = true;
    e.stage = JournalStage::BackInOperation;
    c.entries = {e, entry(8)};
    c.points = {{"/veri/data.txt", 12345, 411, 77}};
    JournalContent back;
    ASSERT_TRUE(parseJournal(formatJournal(c), back));
    ASSERT_EQ(back.entries.size(), 2u);
    const JournalEntry& b = back.entries[0];
    EXPECT_EQ(b.dataPath, e.dataPath);
    EXPECT_EQ(b.model, e.model);
    EXPECT_TRUE(b.allRecords);
    EXPECT_EQ(b.stage, JournalStage::BackInOperation);
    EXPECT_EQ(b.data.size(), 2u);
    EXPECT_EQ(b.data[1].length, -1);
    EXPECT_EQ(b.data[1].before, 0xfedcba9876543210ull);
    EXPECT_EQ(b.rejected.size(), 2u);
    // Which pieces are found by their first line, and the moved mark.
    EXPECT_FALSE(b.data[0].found);
    EXPECT_TRUE(b.data[1].found);
    EXPECT_TRUE(b.backup[1].found);
    EXPECT_FALSE(b.rejected[0].found);
    EXPECT_TRUE(b.rejected[1].found);
    EXPECT_TRUE(b.markMoved);
    EXPECT_FALSE(back.entries[1].markMoved);
    EXPECT_FALSE(back.entries[1].data[1].found);
    EXPECT_EQ(back.points.size(), 1u);
    EXPECT_EQ(back.points[0].lines, 411);
    EXPECT_EQ(formatJournal(back), formatJournal(c));
}

// A text this program did not write is refused whole, not taken in part.
TEST_F(ReadJournalTest, ATextOfAnotherKindIsRefused) {
    JournalContent c;
    c.entries = {entry(1)};
    const std::string good = formatJournal(c);
    const std::string cases[] = {
        good.substr(0, good.size() - 1),                                                // no line end
        "X\tsira=1\n",                                                                  // unknown kind
        std::string(good).replace(good.find("asama=yaziliyor"), 15, "asama=bilinmez!"), // unknown stage
        std::string(good).replace(good.find("\tport="), 6, "\tpart="),                  // a field missing
        std::string(good).replace(good.find("v=0:0:350"), 9, "v=0:0:zz0"), // a piece that is no number
        std::string(good).replace(good.find("y=0:0:350:0000000000000001;"), 27, ""), // pieces unpaired
        std::string(good).replace(good.size() - 1, 1, "\tara=2\n"),                  // a piece it lacks
        std::string(good).replace(good.size() - 1, 1, "\tisaret=belki\n"),           // no such mark
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        JournalContent out;
        EXPECT_FALSE(parseJournal(text, out));
    }
}

// An update killed inside its write leaves the content before it: each
// update goes to the slot that does not hold the newest content.
TEST_F(ReadJournalTest, ATornUpdateLeavesTheOlderContent) {
    JournalContent c;
    ASSERT_EQ(read(c), JournalFile::State::Missing);
    JournalFile::update(path, [](JournalContent& j, JournalFile::State) { j.entries = {entry(1)}; });
    JournalFile::update(path, [](JournalContent& j, JournalFile::State) { j.entries.push_back(entry(2)); });
    ASSERT_EQ(read(c), JournalFile::State::Read);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(bytes().size(), 64 << 10) << "both slots take their room at once";
    // The second update went to the second slot: tear it.
    overwrite((32 << 10) + 80, "\x01\x02\x03");
    ASSERT_EQ(read(c), JournalFile::State::Read);
    ASSERT_EQ(c.entries.size(), 1u);
    EXPECT_EQ(c.entries[0].siraNo, 1);
    // The next update goes over the torn slot, not the good one.
    JournalFile::update(path, [](JournalContent& j, JournalFile::State) { j.entries.push_back(entry(3)); });
    overwrite(80, "\x01\x02\x03");
    ASSERT_EQ(read(c), JournalFile::State::Read);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(c.entries[1].siraNo, 3);
    // Both torn: damaged, and the next update starts afresh.
    overwrite((32 << 10) + 80, "\x01\x02\x03");
    EXPECT_EQ(read(c), JournalFile::State::Damaged);
    JournalFile::State seen = JournalFile::State::Read;
    JournalFile::update(path, [&](JournalContent& j, JournalFile::State s) {
        seen = s;
        j.entries = {entry(4)};
    });
    EXPECT_EQ(seen, JournalFile::State::Damaged);
    ASSERT_EQ(read(c), JournalFile::State::Read);
    EXPECT_EQ(c.entries.size(), 1u);
}

// Several writers at once (two programs, or two terminals): each update holds
// the lock from its read to its write, so none is lost.
TEST_F(ReadJournalTest, ConcurrentUpdatesLoseNothing) {
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([this, w] {
            for (int i = 0; i < 10; ++i)
                JournalFile::update(path, [&](JournalContent& j, JournalFile::State) {
                    j.entries.push_back(entry(w * 100 + i));
                });
        });
    }
    for (std::thread& t : writers)
        t.join();
    JournalContent c;
    ASSERT_EQ(read(c), JournalFile::State::Read);
    EXPECT_EQ(c.entries.size(), 40u);
}

// Threads that make the journal at the same moment (terminals worked at
// once): none of them takes the new, still empty file for a journal cut to
// nothing.
TEST_F(ReadJournalTest, ThreadsThatMakeTheJournalAtOnceFindItWhole) {
    int damaged = 0;
    for (int round = 0; round < 200 && damaged == 0; ++round) {
        const std::filesystem::path fresh = toPath(dir.filePath(QStringLiteral("j%1.jnl").arg(round)));
        std::atomic<int> ready{0};
        std::atomic<int> seen{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < 6; ++w)
            writers.emplace_back([&, w] {
                ++ready;
                while (ready.load() < 6) {
                }
                JournalFile::update(fresh, [&](JournalContent& j, JournalFile::State state) {
                    if (state == JournalFile::State::Damaged)
                        ++seen;
                    j.entries.push_back(entry(w));
                });
            });
        for (std::thread& t : writers)
            t.join();
        damaged += seen.load();
    }
    EXPECT_EQ(damaged, 0);
}

// A journal that would not fit its slot is refused with its reason; the
// content before stays.
TEST_F(ReadJournalTest, AFullJournalIsRefusedAndKeepsItsContent) {
    JournalFile::update(path, [](JournalContent& j, JournalFile::State) { j.entries = {entry(1)}; });
    try {
        JournalFile::update(path, [](JournalContent& j, JournalFile::State) {
            for (int i = 0; i < 200; ++i)
                j.entries.push_back(entry(i + 2));
        });
        ADD_FAILURE() << "a content larger than a slot was taken";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("dolu"), std::string::npos) << e.what();
    }
    JournalContent c;
    ASSERT_EQ(read(c), JournalFile::State::Read);
    EXPECT_EQ(c.entries.size(), 1u);
}

// The lines before a place are counted from the nearest point the journal
// knows whose bytes before it are unchanged; a changed file is counted from
// its start.
TEST_F(ReadJournalTest, LinesBeforeAPlaceAreCountedFromAPointThatStillHolds) {
    std::string file;
    for (int i = 0; i < 1000; ++i)
        file += "001,000001,01,2021/11/10,08:05:00\r\n";
    const ReadAt readAt = [&file](std::int64_t o, std::size_t n) {
        return o >= static_cast<std::int64_t>(file.size()) ? std::string()
                                                           : file.substr(static_cast<std::size_t>(o), n);
    };
    const std::int64_t at = 35 * 600;
    // A point that claims a wrong count proves it was used.
    const std::vector<JournalPoint> points = {{"/f", 35 * 500, 7, hashBefore(readAt, 35 * 500)}};
    EXPECT_EQ(linesBefore(readAt, at, "/f", points), 107);
    EXPECT_EQ(linesBefore(readAt, at, "/other", points), 600);
    const std::vector<JournalPoint> stale = {{"/f", 35 * 500, 7, 12345}};
    EXPECT_EQ(linesBefore(readAt, at, "/f", stale), 600);
}

} // namespace
} // namespace yoklama
