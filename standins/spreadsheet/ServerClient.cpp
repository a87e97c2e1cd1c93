// The library's side of the workbook server: a Book whose cells come from
// yoklama-sheet-server over a socket, a block at a time.
#include "Server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace standins::sheet {
namespace {

using Clock = std::chrono::steady_clock;

// How long the server may take to open a workbook, and to give one block.
constexpr std::chrono::seconds OpenTime{180};
constexpr std::chrono::seconds BlockTime{30};

std::filesystem::path serverPath() {
    // Beside this library, which is beside the executable.
    Dl_info info{};
    // The function's own address stands for the library it was loaded from, and dladdr gives that
    // library's file name. The caller's working directory plays no part unless that name is itself
    // relative.
    if (::dladdr(reinterpret_cast<const void*>(&serverPath), &info) == 0 || info.dli_fname == nullptr)
        throw BookError("okuyucu sürecin yeri bulunamadı");
    return std::filesystem::path(info.dli_fname).parent_path() / ServerName;
}

// This process's environment, and for the server large pages behind its
// allocations: a fresh process faults in every page it touches, and a large
// workbook touches tens of megabytes (a third of the time it takes to open
// one). Tunables the caller set stay as they are.
class ServerEnvironment {
public:
    // The list borrows the strings of environ and of m_tunables, so this object must stay alive,
    // and the environment unchanged, until the server has been spawned. The 15 characters compared
    // include the equals sign, so a variable whose name is merely longer does not match.
    ServerEnvironment() {
        bool tuned = false;
        for (char** e = environ; *e != nullptr; ++e) {
            tuned = tuned || std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0;
            m_pointers.push_back(*e);
        }
        if (!tuned)
            m_pointers.push_back(m_tunables.data());
        m_pointers.push_back(nullptr);
    }
    char** get() { return m_pointers.data(); }

private:
    std::string m_tunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
    std::vector<char*> m_pointers;
};

// Owns the server process and the one socket to it. Answers carry nothing that ties them to a
// request, so each must be read in full before the next request is sent. Any failure ends the
// server for good; it is not started again.
class ServerProcess {
public:
    explicit ServerProcess(const std::filesystem::path& workbook) {
        const std::filesystem::path server = serverPath();
        int pair[2];
        // One pair carries both directions. Its two descriptors close themselves in the server on
        // exec, while the copies made on its standard input and output stay open. This side must
        // also give up pair[1] after the spawn, or it would never see the end of the stream when
        // the server dies.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            throw BookError(std::string("okuyucu süreç başlatılamadı: ") + std::strerror(errno));
        m_fd = pair[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
        // Nothing else of this process reaches the server: not the data files.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        const std::string serverText = server.string();
        const std::string workbookText = workbook.string();
        char* argv[] = {const_cast<char*>(serverText.c_str()), const_cast<char*>(workbookText.c_str()),
                        nullptr};
        ServerEnvironment environment;
        const int rc = ::posix_spawn(&m_pid, serverText.c_str(), &actions, nullptr, argv, environment.get());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        // posix_spawn returns its error code and need not set errno, hence strerror(rc). The
        // destructor does not run for a constructor that throws, so the socket is closed here by
        // hand.
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
            m_pid = -1;
            throw BookError("okuyucu süreç başlatılamadı: " + serverText + ": " + std::strerror(rc));
        }
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::string request(const std::string& payload, std::chrono::seconds patience) {
        std::string frame;
        // The length does not count its own four bytes: a block request of 13 bytes, the letter
        // and three 32-bit numbers, goes out as 17.
        frames::putU32(frame, static_cast<std::uint32_t>(payload.size()));
        frame += payload;
        const Clock::time_point deadline = Clock::now() + patience;
        writeAll(frame);
        return readFrame(deadline);
    }
    std::string firstFrame() { return readFrame(Clock::now() + OpenTime); }
    void close() { stop(); }

private:
    void writeAll(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL turns writing to a dead server into an error return; without it SIGPIPE
            // could end the calling program. A send may take only part of the bytes, so the loop
            // goes on from done.
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail();
            done += static_cast<std::size_t>(n);
        }
    }

    // The deadline is a fixed point in time for the whole frame, so a server that sends a byte now
    // and then cannot stretch it. Less than a millisecond left is cut to zero and counts as over.
    void readAll(char* p, std::size_t n, Clock::time_point deadline) {
        while (n > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                fail("yanıt vermedi");
            pollfd pfd{m_fd, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue; // the deadline decides
            const ssize_t got = ::recv(m_fd, p, n, 0);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero bytes mean that the server closed its end, which is a failure here because a
            // frame is still due.
            if (got <= 0)
                fail();
            p += got;
            n -= static_cast<std::size_t>(got);
        }
    }

    std::string readFrame(Clock::time_point deadline) {
        char head[4];
        readAll(head, sizeof head, deadline);
        const std::uint32_t n = frames::Reader(std::string_view(head, 4)).u32();
        // Checked before the payload is allocated, so a wrong length cannot ask for gigabytes.
        if (n > frames::MaxFrame)
            fail("tanınmayan bir yanıt verdi");
        std::string payload(n, '\0');
        readAll(payload.data(), n, deadline);
        return payload;
    }

    // The server ended or stopped answering: say what became of it.
    [[noreturn]] void fail(const char* what = nullptr) {
        std::string why = what != nullptr ? what : "beklenmedik biçimde kapandı";
        const int status = stop(what != nullptr);
        if (what == nullptr && status >= 0 && WIFSIGNALED(status))
            why = "çöktü (sinyal " + std::to_string(WTERMSIG(status)) + ")";
        throw BookError("çalışma kitabını okuyan süreç " + why);
    }

    // Ends the server: closing the socket tells it to stop; one that does not
    // stop is killed. The process's wait status, or -1.
    int stop(bool kill = false) {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_pid <= 0)
            return -1;
        int status = 0;
        if (kill)
            ::kill(m_pid, SIGKILL);
        const pid_t pid = m_pid;
        // It ends within a few milliseconds of its socket's end; two seconds
        // in all before it is killed.
        for (int i = 0; i < 2000; ++i) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                m_pid = -1;
                return status;
            }
            // There is no child left to wait for, so its status cannot be had.
            if (done < 0 && errno != EINTR) {
                m_pid = -1;
                return -1;
            }
            ::usleep(1'000);
        }
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
};

class ServerBook;

class ServerSheet final : public Sheet {
public:
    ServerSheet(ServerBook& book, std::uint32_t index, std::string name, Place first, Place last)
        : m_book(book), m_index(index), m_name(std::move(name)), m_first(first), m_last(last) {}

    std::string name() const override { return m_name; }
    std::int32_t firstRow() const override { return m_first.row; }
    std::int32_t firstColumn() const override { return m_first.column; }
    std::int32_t lastRow() const override { return m_last.row; }
    std::int32_t lastColumn() const override { return m_last.column; }
    Cell cell(std::int32_t row, std::int32_t column) const override;
    void forget() const { m_block.reset(); }

private:
    ServerBook& m_book;
    std::uint32_t m_index;
    std::string m_name;
    Place m_first;
    Place m_last;
    // The last block the server gave.
    mutable std::optional<frames::Block> m_block;
};

class ServerBook final : public Book {
public:
    // m_server is a finished member by the time this body runs, so an error thrown here still
    // destroys it and ends the server. The parts of the frame must be read in the order in which
    // they were written.
    explicit ServerBook(const std::filesystem::path& path) : m_server(path) {
        const std::string opened = m_server.firstFrame();
        frames::Reader r(opened);
        const std::uint8_t kind = r.byte();
        if (kind == 'E')
            throw BookError(r.text());
        if (kind != 'O')
            throw BookError("çalışma kitabını okuyan süreç tanınmayan bir yanıt verdi");
        const std::uint32_t count = r.u32();
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name = r.text();
            Place first, last;
            first.row = r.i32();
            first.column = r.i32();
            last.row = r.i32();
            last.column = r.i32();
            m_sheets.push_back(std::make_unique<ServerSheet>(*this, i, std::move(name), first, last));
        }
        if (m_sheets.empty())
            throw BookError("çalışma kitabında hiç çalışma sayfası yok");
    }

    int sheetCount() const override { return static_cast<int>(m_sheets.size()); }
    const Sheet& sheet(int index) const override { return *m_sheets.at(static_cast<std::size_t>(index)); }
    // Cells already fetched go too. A later read inside a sheet's bounds then finds no socket and
    // raises BookError; one outside them still gives Empty.
    void close() override {
        m_server.close();
        for (const auto& s : m_sheets)
            s->forget();
    }

    frames::Block block(std::uint32_t sheet, Place at) {
        std::string ask(1, 'R');
        frames::putU32(ask, sheet);
        frames::putI32(ask, at.row);
        frames::putI32(ask, at.column);
        return frames::readBlock(m_server.request(ask, BlockTime), at);
    }

private:
    ServerProcess m_server;
    std::vector<std::unique_ptr<ServerSheet>> m_sheets;
};

Cell ServerSheet::cell(std::int32_t row, std::int32_t column) const {
    // Outside what the sheet holds there is nothing to ask for.
    if (m_first.row == 0 || row < m_first.row || row > m_last.row || column < m_first.column ||
        column > m_last.column)
        return Empty{};
    const Place at{row, column};
    // One block is kept per sheet, so reading in row order rarely needs the server, while jumping
    // between distant rows costs a round trip each time. A block from row 1 up to row 500, column
    // 1, does not hold that last place, and asking for it fetches the next block.
    if (!m_block || !m_block->holds(at)) {
        // Dropped before the request, so the old and the new block are not in memory together and
        // a failed request leaves none behind.
        m_block.reset();
        m_block = m_book.block(m_index, at);
    }
    Cell c = m_block->cell(at);
    // A cell that could not be read travels in its block with the reason. The error is raised only
    // when that very cell is asked for, and its neighbours stay readable.
    if (const auto* u = std::get_if<Unreadable>(&c))
        throw BookError(u->why);
    return c;
}

} // namespace

std::unique_ptr<Book> openBookInServer(const std::filesystem::path& path) {
    return std::make_unique<ServerBook>(path);
}

} // namespace standins::sheet
