#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace yoklama {
namespace platform {
class DebugOutput;
class Library;
class RegionalSettings;
} // namespace platform

// Wraps FKAttend.dll, the Finger Keeper terminals' library, loaded afresh by
// every wrapper from one folder. Every operation that returns a flag connects
// first when there is no connection; the library's result 1 is success. Each
// operation traces itself to the debugger output: "[time][operation]-message".
class TFingerKeeper {
public:
    // The library's exports, resolved by name in this order.
    enum Entry {
        ConnectNet,
        DisConnect,
        EnableDevice,
        GetDeviceTime,
        SetDeviceTime,
        GetDeviceStatus,
        LoadGeneralLogData,
        GetGeneralLogData,
        EmptyGeneralLogData,
        ReadAllUserID,
        GetAllUserID,
        GetEnrollData,
        PutEnrollData,
        SaveEnrollData,
        DeleteEnrollData,
        EmptyEnrollData,
        EntryCount
    };
    static const std::array<const char*, EntryCount> ExportNames;
    static constexpr const char* LibraryFile = "FKAttend.dll";

    // Where the wrapper loads its library from, and where its trace and the
    // time separator of the trace come from.
    struct Environment {
        std::filesystem::path folder;
        platform::DebugOutput* trace = nullptr;
        const platform::RegionalSettings* regional = nullptr;
    };

    // Loads the library; raises nothing when it is missing or refused:
    // loadStatus() tells. The arguments come in this order, not the order of
    // the connection call.
    TFingerKeeper(Environment env, std::int32_t machineNumber, std::string ipAddress,
                  std::int32_t connectArg7, std::int32_t port, std::int32_t connectArg4,
                  std::int32_t connectArg5, std::int32_t password);
    // Disconnects once more when the library was loaded, and unloads it.
    ~TFingerKeeper();
    // Wrappers alive in this process: none outlives the sequence that made it,
    // and each holds its library loaded.
    static int liveInstances();
    TFingerKeeper(const TFingerKeeper&) = delete;
    TFingerKeeper& operator=(const TFingerKeeper&) = delete;

    bool connect();
    bool cihazDurumuAyarla(std::int32_t flag);
    bool cihazStatusuOku(std::int32_t item, std::int32_t& value);
    bool saatTarihYaz(double dateTime);
    bool readAllGLogData(std::int32_t flag);
    bool getAllGLogData(std::int32_t& person, std::int32_t& second, std::int32_t& third, double& dateTime);
    bool clearGLogData();
    void disconnect();

    // 0 loaded; -1 no library file in the folder; -2 the file is there and the
    // platform refused to load it.
    std::int32_t loadStatus() const { return m_loadStatus; }
    bool connected() const { return m_connected; }
    std::int32_t connectionHandle() const { return m_connectionHandle; }
    bool hasEntry(Entry e) const { return m_entryPoints[e] != nullptr; }
    // Why the last operation failed, for the operator (the trace says less).
    const std::string& lastFailure() const { return m_lastFailure; }
    // What the library returned to the last flag-returning operation (0 when
    // that operation did not reach it).
    std::int32_t lastResult() const { return m_lastResult; }

private:
    void trace(std::string_view operation, std::string_view message) const;
    void open(std::string_view operation) const;
    void close(std::string_view operation, int dashes = 72) const;
    // The shared steps of every flag-returning operation; call runs the entry.
    template <class Fn, class Call> bool flagOperation(std::string_view operation, Entry e, Call call);

    Environment m_env;
    std::unique_ptr<platform::Library> m_libraryHandle;
    std::int32_t m_loadStatus = 0;
    std::array<void*, EntryCount> m_entryPoints{};
    std::int32_t m_machineNumber = 0;
    std::string m_ipAddress;
    std::int32_t m_port = 0;
    std::int32_t m_connectArg4 = 0;
    std::int32_t m_connectArg5 = 0;
    std::int32_t m_password = 0;
    std::int32_t m_connectArg7 = 0;
    std::int32_t m_connectionHandle = 0;
    bool m_connected = false;
    std::string m_lastFailure;
    std::int32_t m_lastResult = 0;

    // Counts the wrapper from before its constructor's body until after its
    // destructor's; a constructor that raises leaves no count behind.
    static std::atomic<int> s_live;
    struct Counted {
        Counted() { ++s_live; }
        ~Counted() { --s_live; }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
    };
    Counted m_counted;
};

} // namespace yoklama
