#include "host/CommandHost.h"

#include "platform/DebugOutput.h"
#include "platform/Library.h"
#include "platform/RegionalSettings.h"

namespace yoklama {

CommandHost::CommandHost() = default;
CommandHost::~CommandHost() = default;

std::filesystem::path CommandHost::libraryFolder() const {
    return platform::Library::executableFolder();
}

platform::DebugOutput& CommandHost::debugOutput() {
    if (!m_debugOutput)
        m_debugOutput = platform::makeDebugOutput();
    return *m_debugOutput;
}

const platform::RegionalSettings& CommandHost::regionalSettings() {
    if (!m_regional)
        m_regional = platform::makeRegionalSettings();
    return *m_regional;
}

} // namespace yoklama
