#pragma once

#include "drivers/ControlWrapper.h"

#include <cstdint>
#include <string>

namespace yoklama {

// The FK524PXN control's methods as this program calls them, each as the
// control declares it. Its address goes by value.
struct FK524PXNMethods {
    using enum platform::DispatchKind;
    using M = platform::DispatchMethod;
    static constexpr M CloseConnection{"CloseConnection", 41, None, {}};
    static constexpr M ConnectNetwork{"ConnectNetwork", 42, Boolean, {Text, Integer, Integer}};
    static constexpr M SelectDevice{"SelectDevice", 40, Boolean, {Integer, Integer, Integer}};
    static constexpr M SyncTerminalClock{"SyncTerminalClock", 16, Boolean, {Integer}};
    static constexpr M SetTerminalEnabled{"SetTerminalEnabled", 12, Boolean, {Integer, Integer}};
    static constexpr M ReadStatusValue{"ReadStatusValue", 13, Boolean, {Integer, Integer, IntegerRef}};
    static constexpr M StartNewRecordRead{"StartNewRecordRead", 9, Boolean, {Integer}};
    static constexpr M StartRecordRead{"StartRecordRead", 10, Boolean, {Integer}};
    static constexpr M FetchRecord{"FetchRecord",
                                   27,
                                   Boolean,
                                   {Integer, IntegerRef, IntegerRef, IntegerRef, IntegerRef, IntegerRef,
                                    IntegerRef, IntegerRef, IntegerRef}};
    static constexpr M ClearRecordStore{"ClearRecordStore", 35, Boolean, {Integer}};

    static constexpr std::array<const M*, 10> All{
        &CloseConnection, &ConnectNetwork,     &SelectDevice,    &SyncTerminalClock, &SetTerminalEnabled,
        &ReadStatusValue, &StartNewRecordRead, &StartRecordRead, &FetchRecord,       &ClearRecordStore};
};

// Wrapper of the FK524PXN control ("Nideka X 659 U" terminals).
class TFK524PXN : public ControlWrapper<8> {
public:
    static constexpr const char* ClassId = "{5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}";
    static constexpr const char* ControlName = "FK524PXN";
    using Methods = FK524PXNMethods;
    using ControlWrapper<8>::ControlWrapper;

    void CloseConnection() { call<Methods::CloseConnection>(); }
    bool ConnectNetwork(std::string ip, std::int32_t port, std::int32_t password) {
        return callBool<Methods::ConnectNetwork>(std::move(ip), port, password);
    }
    bool SelectDevice(std::int32_t device, std::int32_t a, std::int32_t b) {
        return callBool<Methods::SelectDevice>(device, a, b);
    }
    bool SyncTerminalClock(std::int32_t device) { return callBool<Methods::SyncTerminalClock>(device); }
    bool SetTerminalEnabled(std::int32_t device, std::int32_t flag) {
        return callBool<Methods::SetTerminalEnabled>(device, flag);
    }
    bool ReadStatusValue(std::int32_t device, std::int32_t item, std::int32_t& value) {
        return callBool<Methods::ReadStatusValue>(device, item, &value);
    }
    bool StartNewRecordRead(std::int32_t device) { return callBool<Methods::StartNewRecordRead>(device); }
    bool StartRecordRead(std::int32_t device) { return callBool<Methods::StartRecordRead>(device); }
    // v[0] person, v[1] and v[2] record values, v[3] .. v[7] year to minute.
    bool FetchRecord(std::int32_t device, std::int32_t (&v)[8]) {
        return fetchInto<Methods::FetchRecord>(device, v);
    }
    bool ClearRecordStore(std::int32_t device) { return callBool<Methods::ClearRecordStore>(device); }
};

} // namespace yoklama
