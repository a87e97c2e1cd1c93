#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama {

// The journal of unfinished reads: the data folder text immediately followed
// by this name, as the data file is built. It says, for each terminal whose
// read has begun and not yet ended, where its lines began in the data and
// backup files, so that a repeated run writes none of them a second time.
inline constexpr const char* JournalFileName = "yarim-aktarimlar.jnl";

// How far a terminal's collection got.
enum class JournalStage {
    OutOfOperation,  // "devre-disi": about to be, or taken, out of operation
    Writing,         // "yaziliyor": its lines are written from the places recorded
    Complete,        // "tamamlandi": every record read, the files closed
    Cleared,         // "silindi": the terminal's own copy is gone
    BackInOperation, // "geri-alindi": enabled again, its read cut short with lines written
};

const char* stageName(JournalStage stage);

// A stretch of one file that holds lines of one terminal's read.
struct JournalPiece {
    std::int64_t offset = 0;  // where its first line begins
    std::int64_t line = 0;    // lines of the file before it
    std::int64_t length = -1; // its bytes; -1 up to the file's end
    // The bytes just before offset, hashed: the same file, not one written
    // over or cut back since.
    std::uint64_t before = 0;
    // Its place in what the terminal hands out is where its first line comes
    // again, after the piece before it and any records no piece holds: the
    // lines of a read of new records, met again by a read of all records.
    bool found = false;
};

struct JournalEntry {
    // The terminal.
    std::int32_t siraNo = 0;
    std::string ip;
    std::int32_t port = 0;
    std::int32_t device = 0;
    std::string model;
    // The files it writes, as the settings name them.
    std::string dataPath;
    std::string backupPath;
    std::string rejectedPath; // empty until a record went there
    bool allRecords = false;
    // The terminal did not hand this read's lines out again with its next read
    // of new records (its mark moved as it sent them): only a read of all
    // records gives them again, and until then the terminal keeps its copy.
    bool markMoved = false;
    JournalStage stage = JournalStage::OutOfOperation;
    // The run that wrote it.
    std::int64_t pid = 0;
    std::string started; // when that process started, as the system tells it; empty when unknown
    std::string host;
    std::string since; // when it took the terminal out of operation, local time
    // The lines of the read, in the order they came; data[i] and backup[i]
    // hold the same lines.
    std::vector<JournalPiece> data;
    std::vector<JournalPiece> backup;
    std::vector<JournalPiece> rejected;

    bool sameTerminal(const JournalEntry& o) const {
        return siraNo == o.siraNo && ip == o.ip && port == o.port && device == o.device && model == o.model;
    }
    bool sameFiles(const JournalEntry& o) const {
        return dataPath == o.dataPath && backupPath == o.backupPath;
    }
};

// Where a file stood when a terminal was done with it: the lines before a
// place need not be counted again from the file's start.
struct JournalPoint {
    std::string path;
    std::int64_t size = 0;
    std::int64_t lines = 0;
    std::uint64_t before = 0;
};

struct JournalContent {
    std::vector<JournalEntry> entries;
    std::vector<JournalPoint> points;
};

// The journal's text, one entry or point a line; parse is false for a text
// this program did not write.
std::string formatJournal(const JournalContent& content);
bool parseJournal(std::string_view text, JournalContent& out);

// The hash of the (at most 64) bytes before a place in a file, read through
// readAt(offset, n).
using ReadAt = std::function<std::string(std::int64_t offset, std::size_t n)>;
std::uint64_t hashBefore(const ReadAt& readAt, std::int64_t offset);
// The lines of a file before offset, counted from the nearest point the
// journal knows of that file (one whose bytes before it are unchanged).
std::int64_t linesBefore(const ReadAt& readAt, std::int64_t offset, const std::string& path,
                         const std::vector<JournalPoint>& points);

// The journal file: two slots, each with a sequence number and a checksum;
// an update writes the slot not holding the newest content and syncs it, so a
// kill or a power cut inside it leaves the older content whole. Reads and
// updates hold the file's exclusive lock; another process waits for it.
class JournalFile {
public:
    enum class State {
        Missing, // no journal yet
        Read,    // the content
        Damaged, // neither slot holds a content this program wrote
    };
    // Reads the journal; raises IoError when it cannot be read.
    static State read(const std::filesystem::path& path, JournalContent& out);
    // Reads the journal, lets change alter it (given the state it was in) and
    // writes it back; raises IoError (a full journal too). Nothing is created
    // when change leaves a missing journal empty. With bothSlots, the content
    // as it was goes to the older slot first and the new one then to the
    // other: an update that must be followed by others proves that each slot
    // takes its writes (a file size limit below the second slot refuses
    // every other update), and a failure of either leaves the content as it
    // was.
    static void update(const std::filesystem::path& path,
                       const std::function<void(JournalContent&, State)>& change, bool bothSlots = false);
};

} // namespace yoklama
