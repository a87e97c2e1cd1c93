#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama {
namespace platform {
class ControlHost;
}

// What a site's check of one maker's component found, without contacting a
// terminal: whether it is there for this program, and whether it declares
// every operation the program calls the way the program calls it.
struct ComponentCheck {
    enum class Verdict {
        Matches,      // every operation (or export) as the program calls it
        Differs,      // there, but some operation is not as the program calls it
        NotCheckable, // there, but it gives no type information to compare with
        Missing,      // not registered, its file gone, or it cannot be created or loaded
    };
    std::string name;  // "SBXPC", "FKAttend.dll"
    std::string clsid; // a control's; empty for a library
    Verdict verdict = Verdict::Missing;
    std::string file;    // the registered or loaded file, UTF-8, with the system's separators
    std::string bitness; // of that file: "32 bit (x86)", "64 bit (x64)", or empty
    std::string summary; // one Turkish sentence
    std::vector<std::string> differences;
};

// One model and the components its sequences call (indexes into the report's
// components, its own first).
struct ModelCheck {
    std::string model;
    std::vector<std::size_t> components;
};

struct ControlCheckReport {
    std::vector<ComponentCheck> components;
    std::vector<ModelCheck> models;
    // Whether nothing is missing or different (a component that cannot be
    // checked is not a failure).
    bool passed() const;
};

// Checks the components of every model, or of one model string, each
// component once: a control through the control host (registered, for which
// bitness, its file there, created and initialised as a container does, its
// type information against the wrappers' declarations), a library from
// libraryFolder (there, its bitness, every export the program resolves).
// Returns nothing for a model string no entry has.
std::optional<ControlCheckReport> checkControls(platform::ControlHost& host,
                                                const std::filesystem::path& libraryFolder,
                                                std::optional<std::string_view> model = std::nullopt);

} // namespace yoklama
