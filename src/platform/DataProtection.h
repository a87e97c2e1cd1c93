#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace yoklama::platform {

// Per-user protection of a secret stored in a settings file: what one user
// protects only that user can read back. The protected form is plain text that
// fits an INI value.
class DataProtection {
public:
    virtual ~DataProtection() = default;
    // Throws IoError naming the key file when there is no usable key and none can be
    // made (a key file that is refused is never replaced).
    virtual std::string protect(const std::string& secret) = 0;
    // Nothing when the text was not protected by this user (other user, lost key,
    // edited by hand). Throws IoError naming the key file when one exists but is
    // refused (wrong size, others may read it).
    virtual std::optional<std::string> unprotect(const std::string& text) = 0;
    // Whether the text has the form of a protected value at all.
    virtual bool looksProtected(const std::string& text) const = 0;
    // For a protected value unprotect() gave nothing for: what the system knows
    // of why, and what the user can do, in the system's own terms (the account
    // that runs the program, not a key file). Nothing when there is no more to
    // say than that the value did not open.
    virtual std::optional<std::string> whyNotOpened(const std::string& text) const = 0;
};

// The platform's protection for the current user. Off Windows the key lives in
// keyFile (created on first use with mode 0600); an empty name means the file named
// by YOKLAMA_KEY_FILE when that is set, else "yoklama/sifre.key" in the user's
// configuration folder.
std::unique_ptr<DataProtection> makeDataProtection(const std::filesystem::path& keyFile = {});

} // namespace yoklama::platform
