#pragma once

#include "drivers/ControlWrapper.h"

#include <cstdint>
#include <string>

namespace yoklama {

// The nine-value control family: SB100DSPC and FP_CLOCK, whose record fetch
// fills nine values and which share these methods, with the same dispatch
// ids and declarations (the stand-ins call the family NineValueControl too).
struct NineValueMethods {
    using enum platform::DispatchKind;
    using M = platform::DispatchMethod;
    static constexpr M ConnectNetwork{"ConnectNetwork", 43, Boolean, {TextRef, Integer, Integer}};
    static constexpr M SelectDevice{"SelectDevice", 44, Boolean, {Integer}};
    static constexpr M SetTerminalEnabled{"SetTerminalEnabled", 18, Boolean, {Integer, Integer}};
    static constexpr M ReadStatusValue{"ReadStatusValue", 15, Boolean, {Integer, Integer, IntegerRef}};
    static constexpr M StartNewRecordRead{"StartNewRecordRead", 9, Boolean, {Integer}};
    static constexpr M FetchNewRecord{"FetchNewRecord",
                                      10,
                                      Boolean,
                                      {Integer, IntegerRef, IntegerRef, IntegerRef, IntegerRef, IntegerRef,
                                       IntegerRef, IntegerRef, IntegerRef, IntegerRef}};
    static constexpr M StartRecordRead{"StartRecordRead", 13, Boolean, {Integer}};
    static constexpr M FetchRecord{"FetchRecord",
                                   14,
                                   Boolean,
                                   {Integer, IntegerRef, IntegerRef, IntegerRef, IntegerRef, IntegerRef,
                                    IntegerRef, IntegerRef, IntegerRef, IntegerRef}};
    static constexpr M ClearRecordStore{"ClearRecordStore", 33, Boolean, {Integer}};
    static constexpr M DoorCommand{"DoorCommand", 40, Boolean, {Integer, Integer}};
    static constexpr M CloseConnection{"CloseConnection", 45, None, {}};

    static constexpr std::array<const M*, 11> All{&ConnectNetwork,  &SelectDevice,       &SetTerminalEnabled,
                                                  &ReadStatusValue, &StartNewRecordRead, &FetchNewRecord,
                                                  &StartRecordRead, &FetchRecord,        &ClearRecordStore,
                                                  &DoorCommand,     &CloseConnection};
};

// The operations that the SB100DSPC and FP_CLOCK controls share.
class NineValueControl : public ControlWrapper<9> {
public:
    using ControlWrapper<9>::ControlWrapper;
    using Family = NineValueMethods;

    bool ConnectNetwork(std::string ip, std::int32_t port, std::int32_t password) {
        return callBool<Family::ConnectNetwork>(&ip, port, password);
    }
    bool SelectDevice(std::int32_t device) { return callBool<Family::SelectDevice>(device); }
    bool SetTerminalEnabled(std::int32_t device, std::int32_t flag) {
        return callBool<Family::SetTerminalEnabled>(device, flag);
    }
    bool ReadStatusValue(std::int32_t device, std::int32_t index, std::int32_t& value) {
        return callBool<Family::ReadStatusValue>(device, index, &value);
    }
    bool StartNewRecordRead(std::int32_t device) { return callBool<Family::StartNewRecordRead>(device); }
    bool StartRecordRead(std::int32_t device) { return callBool<Family::StartRecordRead>(device); }
    // v[0] .. v[8] are the nine record values.
    bool FetchNewRecord(std::int32_t device, std::int32_t (&v)[9]) {
        return fetchInto<Family::FetchNewRecord>(device, v);
    }
    bool FetchRecord(std::int32_t device, std::int32_t (&v)[9]) {
        return fetchInto<Family::FetchRecord>(device, v);
    }
    bool ClearRecordStore(std::int32_t device) { return callBool<Family::ClearRecordStore>(device); }
    bool DoorCommand(std::int32_t device, std::int32_t code) {
        return callBool<Family::DoorCommand>(device, code);
    }
    void CloseConnection() { call<Family::CloseConnection>(); }
};

} // namespace yoklama
