#include "platform/DebugOutput.h"
#include "LocaleExpectation.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <windows.h>

namespace yoklama::platform {
namespace {

// Listens as a trace viewer does: the system hands each debugger line to
// whoever owns the shared buffer and its two events.
class TraceViewer {
public:
    TraceViewer() {
        m_bufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
        m_dataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
        m_mapping =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
        m_view = m_mapping != nullptr ? MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 4096) : nullptr;
    }
    ~TraceViewer() {
        if (m_view != nullptr)
            UnmapViewOfFile(m_view);
        for (HANDLE h : {m_mapping, m_dataReady, m_bufferReady})
            if (h != nullptr)
                CloseHandle(h);
    }
    TraceViewer(const TraceViewer&) = delete;
    TraceViewer& operator=(const TraceViewer&) = delete;

    bool ready() const { return m_bufferReady != nullptr && m_dataReady != nullptr && m_view != nullptr; }
    void listen() { SetEvent(m_bufferReady); }
    // The next line (in the ANSI code page, as the buffer holds it) and the
    // process that wrote it; nothing when none came.
    std::optional<std::pair<DWORD, std::string>> next() {
        if (WaitForSingleObject(m_dataReady, 5000) != WAIT_OBJECT_0)
            return std::nullopt;
        const auto* bytes = static_cast<const char*>(m_view);
        DWORD pid = 0;
        std::memcpy(&pid, bytes, sizeof pid);
        return std::make_pair(
            pid, std::string(bytes + sizeof pid, strnlen(bytes + sizeof pid, 4096 - sizeof pid)));
    }

private:
    HANDLE m_bufferReady = nullptr;
    HANDLE m_dataReady = nullptr;
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
};

TEST(DebugOutputTest, LinesReachATraceViewerWholeWithTheirTurkishLetters) {
    if (test::expectedLocale() != "tr")
        GTEST_SKIP() << "a Turkish Windows only";
    TraceViewer viewer;
    ASSERT_TRUE(viewer.ready());
    const auto out = makeDebugOutput();
    EXPECT_TRUE(out->listening()) << "a viewer listens without being a debugger";
    viewer.listen();
    out->write("12 kayıt alındı; şifre doğru");
    const auto line = viewer.next();
    ASSERT_TRUE(line.has_value()) << "no line reached the viewer";
    EXPECT_EQ(line->first, GetCurrentProcessId());
    EXPECT_EQ(line->second, "12 kay\xFDt al\xFDnd\xFD; \xFEifre do\xF0ru\n");
}

} // namespace
} // namespace yoklama::platform
