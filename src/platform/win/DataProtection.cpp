// On Windows: the system's data protection for the current user (DPAPI); the
// key is the user's own and kept by the system, so no key file exists here.
#include "platform/DataProtection.h"
#include "platform/Errors.h"
#include "platform/win/WinText.h"

#include <dpapi.h>
#include <vector>

namespace yoklama::platform {
namespace {

// Another form than the one protected with a key file elsewhere: a value
// carried between the systems is not for the other's key anyway.
constexpr std::string_view Prefix = "D1:";

// Ties the protected values to this program: another program of the same user
// that unprotects without it gets nothing.
constexpr char Entropy[] = "yoklama sifre";

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(const BYTE* data, std::size_t n) {
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        const unsigned v = data[i] << 16 | (i + 1 < n ? data[i + 1] << 8 : 0) | (i + 2 < n ? data[i + 2] : 0);
        out += Alphabet[v >> 18 & 63];
        out += Alphabet[v >> 12 & 63];
        out += i + 1 < n ? Alphabet[v >> 6 & 63] : '=';
        out += i + 2 < n ? Alphabet[v & 63] : '=';
    }
    return out;
}

// Strict: whole groups of four, padding only at the end; nothing otherwise.
std::optional<std::vector<BYTE>> fromBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::vector<BYTE> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned v = 0;
        int padding = 0;
        const bool last = i + 4 == text.size();
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=') {
                // "xx==" or "xxx=" in the last group only.
                if (!last || j < 2 || (j == 2 && text[i + 3] != '='))
                    return std::nullopt;
                ++padding;
                v <<= 6;
                continue;
            }
            const char* at = c == '\0' ? nullptr : std::char_traits<char>::find(Alphabet, 64, c);
            if (at == nullptr)
                return std::nullopt;
            v = v << 6 | static_cast<unsigned>(at - Alphabet);
        }
        out.push_back(static_cast<BYTE>(v >> 16));
        if (padding < 2)
            out.push_back(static_cast<BYTE>(v >> 8));
        if (padding < 1)
            out.push_back(static_cast<BYTE>(v));
    }
    return out;
}

DATA_BLOB blobOf(const void* data, std::size_t n) {
    return DATA_BLOB{static_cast<DWORD>(n), static_cast<BYTE*>(const_cast<void*>(data))};
}

// The account this process runs as, "DOMAIN\user" (the computer's name for a
// local account), as the Task Scheduler and "Change User or Group" name it;
// empty when the system does not say.
std::string currentAccount() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!known)
        return {};
    wchar_t name[257];
    wchar_t domain[257];
    DWORD nameSize = 257;
    DWORD domainSize = 257;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, name, &nameSize,
                           domain, &domainSize, &use))
        return {};
    return win::utf8(domain) + "\\" + win::utf8(name);
}

class UserProtection final : public DataProtection {
public:
    std::string protect(const std::string& secret) override {
        DATA_BLOB in = blobOf(secret.data(), secret.size());
        DATA_BLOB entropy = blobOf(Entropy, sizeof Entropy - 1);
        DATA_BLOB out{};
        if (!CryptProtectData(&in, L"yoklama", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            throw IoError("Şifre korunamadı (" + win::systemMessage(GetLastError()) + ")");
        std::string text = std::string(Prefix) + toBase64(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return text;
    }

    std::optional<std::string> unprotect(const std::string& text) override {
        DWORD error = 0;
        return open(text, error);
    }

    bool looksProtected(const std::string& text) const override { return text.rfind(Prefix, 0) == 0; }

    // The system cannot tell another user's value from another computer's or
    // from one edited by hand; it only refuses. What it always means here is
    // that this account cannot open it, which a task set up under the wrong
    // account shows first.
    std::optional<std::string> whyNotOpened(const std::string& text) const override {
        DWORD error = 0;
        if (!looksProtected(text) || open(text, error))
            return std::nullopt;
        std::string why;
        if (error == 0) {
            why = "Terminal şifresi ayar dosyasında bozuk: \"";
            why += Prefix;
            why += "\" ile başlıyor ama korunmuş bir şifre değil (elle değiştirilmiş olabilir). Şifreyi "
                   "pencerede "
                   "yeniden girip kaydedin.";
            return why;
        }
        // Asked once a process: a domain account's name may take the domain
        // controller's answer, and every value of the file may ask.
        static const std::string account = currentAccount();
        why =
            "Terminal şifresi başka bir Windows kullanıcısı ya da başka bir bilgisayar için korunmuş, ya da "
            "dosyada değiştirilmiş: şifreyi yalnız ayarları kaydeden Windows kullanıcısı, o bilgisayarda "
            "açabilir. Bu program ";
        why += account.empty() ? std::string("başka bir") : "\"" + account + "\"";
        why += " Windows kullanıcısıyla çalışıyor (";
        why += win::systemMessage(error);
        why +=
            "). Programı, zamanlanmış görevi de, ayarları kaydeden Windows kullanıcısıyla çalıştırın ya da "
            "şifreyi bu kullanıcıyla pencerede yeniden girip kaydedin.";
        return why;
    }

private:
    // The secret, or nothing with the system's error (0 for a value that is no
    // protected value at all).
    std::optional<std::string> open(const std::string& text, DWORD& error) const {
        error = 0;
        if (!looksProtected(text))
            return std::nullopt;
        auto bytes = fromBase64(std::string_view(text).substr(Prefix.size()));
        if (!bytes)
            return std::nullopt;
        DATA_BLOB in = blobOf(bytes->data(), bytes->size());
        DATA_BLOB entropy = blobOf(Entropy, sizeof Entropy - 1);
        DATA_BLOB out{};
        // Another user's value, another computer's, or one edited by hand.
        if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            error = GetLastError();
            // A refusal that gives no reason is still a refusal.
            if (error == 0)
                error = static_cast<DWORD>(NTE_BAD_DATA);
            return std::nullopt;
        }
        std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }
};

} // namespace

std::unique_ptr<DataProtection> makeDataProtection(const std::filesystem::path&) {
    return std::make_unique<UserProtection>();
}

} // namespace yoklama::platform
