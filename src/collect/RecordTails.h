#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yoklama {

// The end of one record file as read for comparison: its last bytes (at most a
// bounded window) and its whole length.
struct FileTail {
    std::string_view bytes;
    std::int64_t size = 0;
    // Created empty by the open that reads it: it tells nothing of the other
    // file. An empty file that was there before was opened by a run that was
    // cut short before it got any line.
    bool createdNow = false;
    // Whether the bytes are the whole file.
    bool whole() const { return static_cast<std::int64_t>(bytes.size()) == size; }
};

// What one file needs so that both record files end with the same whole lines:
// first a cut of its unfinished last line, then bytes the other file holds.
struct TailFix {
    std::int64_t cutTo = -1; // the length to cut the file back to; -1 for no cut
    std::string cut;         // the unfinished line the cut takes away
    std::string append;      // whole lines (or the rest of one) taken from the other file
    bool completes = false;  // the append begins with the rest of the file's unfinished line

    bool changes() const { return cutTo >= 0 || !append.empty(); }
};

struct TailRepair {
    // Whether the two ends were found to be one history: the other file holds
    // the same whole lines before the place where they part.
    bool related = false;
    TailFix data;
    TailFix backup;
};

// The longest line the repair takes as one of ours: a converted text line may
// run to 64 KiB.
inline constexpr std::size_t LongestRepairedLine = (64u << 10) + 2;

// Compares the ends of the data file and the backup file after a run that was
// cut short (killed, a power cut) between or inside its writes, and says how to
// bring them back to the same whole lines. Lines go to the data file first and
// then to the backup file, so what such a run leaves is:
//
// - a line (or a block of lines) in the data file that the backup file lacks,
//   whole or cut inside its last line: the backup file gets the missing whole
//   lines, and an unfinished line of the data file that no file holds whole is
//   cut away;
// - a backup file cut inside the line the data file holds whole: the backup
//   file gets the rest of it;
// - after a power cut (the system may keep the later write and lose the
//   earlier one) a data file cut inside the line the backup file holds whole:
//   the data file gets the rest of that one line, never more lines than it.
//
// An empty backup file that was there before this open is behind from the
// data file's start: the run that opened it was cut short before it got a line
// (killed inside its first block, or its disk full at the first line); the
// bound below keeps an old data file beside a new backup file as it is.
//
// Which file is behind is known only from lines they share: the last whole
// lines of the file behind (two, or one when the file holds one line) must be
// the lines the other file holds just before what it has in addition, found
// from the end backwards; what follows the place must agree byte for byte
// with the unfinished line. Where several explanations fit (records that repeat
// the same lines), the one that changes the fewest bytes is taken, since a
// torn write leaves at most one block behind. The backup file takes at most
// maxBackupLag bytes of whole lines. Files with no such shared place are
// unrelated: nothing is planned, and an unfinished line stays for the caller's
// own rule. So do lines that are not ours (ours end in CR LF), and both files
// ending in the same unfinished line: our writes never leave that, since the
// data file takes each line whole before the backup file gets any of it.
//
// Cutting an unfinished line drops the only trace of that record in the files;
// it is still where it came from: a terminal is cleared only after a run that
// ended well (which a run killed inside its writes did not), and a converted
// file stays as it was. A read of new records may not hand it out again once
// the terminal counted it as delivered, so the caller's note quotes the cut
// bytes, and a read of all records brings it back. Kept with a line end, the
// unfinished line would be read by the payroll as a wrong record.
TailRepair planTailRepair(const FileTail& data, const FileTail& backup, std::size_t maxBackupLag);

} // namespace yoklama
