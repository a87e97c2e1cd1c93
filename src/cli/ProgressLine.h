#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace yoklama {

// The line on the operator's terminal that shows how far the collection of one
// terminal has come: the records so far, the count the terminal gave and the
// records a second, e.g.
//   "  2. terminal 127.0.0.1:21102: 12.345 / 200.000 kayıt, 48.210 kayıt/sn"
// redrawn in place a few times a second. Whoever writes anything else to the
// same terminal clears it first.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // Records between two looks at the clock: the record path pays a counter,
    // not a clock read or a line.
    static constexpr std::int64_t CheckEvery = 16;
    static constexpr Clock::duration RedrawEvery = std::chrono::milliseconds(250);
    // Kept short of 80 columns: a line that wraps cannot be redrawn in place.
    static constexpr std::size_t MaxColumns = 79;

    explicit ProgressLine(std::FILE* stream, Now now = &Clock::now);

    // Starts the line of a terminal ("2. terminal 127.0.0.1:21102"), with no
    // record and no count yet; nothing is drawn.
    void begin(const std::string& label);
    bool begun() const { return m_begun; }
    // Another label for the same count (how many terminals run now), drawn
    // at once when the line shows records already.
    void relabel(const std::string& label);
    // The count the terminal gave: drawn at once when it has records, so that
    // the wait for them shows which terminal it is. With whatComes false it is
    // all the terminal holds, of which only some (the new records) come: shown
    // as "en çok" (at most) that many.
    void setCount(std::int64_t count, bool whatComes);
    // One more record.
    void record() {
        if (++m_records % CheckEvery == 0)
            look();
    }
    // Takes the line off the screen, if it is shown: the cursor is then at the
    // start of an empty line. The next redraw shows it again.
    void clear();
    // Clears the line and forgets the terminal.
    void end();

    // "12.345": a count as the operator reads it (below zero: 0).
    static std::string groupDigits(std::int64_t n);
    // The line's text for these figures: the rate only when some time has
    // passed, shorter or left out when the line would grow past MaxColumns.
    static std::string text(const std::string& label, std::int64_t records, std::int64_t count,
                            bool countComes, Clock::duration elapsed);

private:
    void look();
    void draw(Clock::time_point now);

    std::FILE* m_stream;
    Now m_now;
    std::string m_label;
    bool m_begun = false;
    std::int64_t m_records = 0;
    std::int64_t m_count = -1; // none given
    bool m_countComes = false;
    Clock::time_point m_start;
    Clock::time_point m_drawn;
    std::size_t m_shownColumns = 0; // of the line on the screen, 0: none
};

} // namespace yoklama
