#pragma once

#include "drivers/ControlWrapper.h"

#include <cstdint>
#include <string>

namespace yoklama {

// The SBXPC control's methods as this program calls them, each as the
// control declares it.
struct SBXPCMethods {
    using enum platform::DispatchKind;
    using M = platform::DispatchMethod;
    static constexpr M ConnectNetwork{"ConnectNetwork", 51, Boolean, {Integer, TextRef, Integer, Integer}};
    static constexpr M CloseConnection{"CloseConnection", 55, None, {}};
    static constexpr M SetTerminalEnabled{"SetTerminalEnabled", 22, Boolean, {Integer, Integer}};
    static constexpr M SyncTerminalClock{"SyncTerminalClock", 25, Boolean, {Integer}};
    static constexpr M ReadStatusValue{"ReadStatusValue", 19, Boolean, {Integer, Integer, IntegerRef}};
    static constexpr M StartNewRecordRead{"StartNewRecordRead", 13, Boolean, {Integer}};
    static constexpr M FetchNewRecord{"FetchNewRecord",
                                      14,
                                      Boolean,
                                      {Integer, IntegerRef, IntegerRef, IntegerRef, IntegerRef, IntegerRef,
                                       IntegerRef, IntegerRef, IntegerRef, IntegerRef, IntegerRef}};
    static constexpr M StartRecordRead{"StartRecordRead", 17, Boolean, {Integer}};
    static constexpr M FetchRecord{"FetchRecord",
                                   18,
                                   Boolean,
                                   {Integer, IntegerRef, IntegerRef, IntegerRef, IntegerRef, IntegerRef,
                                    IntegerRef, IntegerRef, IntegerRef, IntegerRef, IntegerRef}};
    static constexpr M ClearRecordStore{"ClearRecordStore", 36, Boolean, {Integer}};
    static constexpr M DoorCommand{"DoorCommand", 47, Boolean, {Integer, Integer}};
    static constexpr M DownloadEnrolData{
        "DownloadEnrolData",
        6,
        Boolean,
        {Integer, Integer, Integer, Integer, IntegerRef, VariantRef, IntegerRef}};
    static constexpr M UploadEnrolData{
        "UploadEnrolData", 8, Boolean, {Integer, Integer, Integer, Integer, Integer, VariantRef, Integer}};

    static constexpr std::array<const M*, 13> All{
        &ConnectNetwork,     &CloseConnection,   &SetTerminalEnabled, &SyncTerminalClock, &ReadStatusValue,
        &StartNewRecordRead, &FetchNewRecord,    &StartRecordRead,    &FetchRecord,       &ClearRecordStore,
        &DoorCommand,        &DownloadEnrolData, &UploadEnrolData};
};

// Wrapper of the SBXPC control ("M1 (SBXPC)" terminals).
class TSBXPC : public ControlWrapper<10> {
public:
    static constexpr const char* ClassId = "{2894E36D-6941-48E0-ABF9-0D38241884FB}";
    static constexpr const char* ControlName = "SBXPC";
    using Methods = SBXPCMethods;
    using ControlWrapper<10>::ControlWrapper;

    bool ConnectNetwork(std::int32_t device, std::string ip, std::int32_t port, std::int32_t password) {
        return callBool<Methods::ConnectNetwork>(device, &ip, port, password);
    }
    void CloseConnection() { call<Methods::CloseConnection>(); }
    bool SetTerminalEnabled(std::int32_t device, std::int32_t state) {
        return callBool<Methods::SetTerminalEnabled>(device, state);
    }
    bool SyncTerminalClock(std::int32_t device) { return callBool<Methods::SyncTerminalClock>(device); }
    bool ReadStatusValue(std::int32_t device, std::int32_t index, std::int32_t& value) {
        return callBool<Methods::ReadStatusValue>(device, index, &value);
    }
    bool StartNewRecordRead(std::int32_t device) { return callBool<Methods::StartNewRecordRead>(device); }
    bool StartRecordRead(std::int32_t device) { return callBool<Methods::StartRecordRead>(device); }
    // v[0] .. v[9] are values 1 to 10.
    bool FetchNewRecord(std::int32_t device, std::int32_t (&v)[10]) {
        return fetchInto<Methods::FetchNewRecord>(device, v);
    }
    bool FetchRecord(std::int32_t device, std::int32_t (&v)[10]) {
        return fetchInto<Methods::FetchRecord>(device, v);
    }
    bool ClearRecordStore(std::int32_t device) { return callBool<Methods::ClearRecordStore>(device); }
    bool DoorCommand(std::int32_t device, std::int32_t command) {
        return callBool<Methods::DoorCommand>(device, command);
    }
    bool DownloadEnrolData(std::int32_t device, std::int32_t person, std::int32_t device2,
                           std::int32_t finger, std::int32_t& a, platform::OleVariant& data,
                           std::int32_t& b) {
        return callBool<Methods::DownloadEnrolData>(device, person, device2, finger, &a, &data, &b);
    }
    bool UploadEnrolData(std::int32_t device, std::int32_t person, std::int32_t device2, std::int32_t finger,
                         std::int32_t fifth, platform::OleVariant& data, std::int32_t seventh) {
        return callBool<Methods::UploadEnrolData>(device, person, device2, finger, fifth, &data, seventh);
    }
};

} // namespace yoklama
