#pragma once

#include "drivers/ControlWrapper.h"

#include <cstdint>
#include <string>

namespace yoklama {

// Wrapper of the SBXPC control ("M1 (SBXPC)" terminals).
class TSBXPC : public ControlWrapper<10> {
public:
    static constexpr const char* ClassId = "{2894E36D-6941-48E0-ABF9-0D38241884FB}";
    using ControlWrapper<10>::ControlWrapper;

    bool ConnectNetwork(std::int32_t device, std::string ip, std::int32_t port, std::int32_t password) {
        platform::OleVariant ipRef(std::move(ip));
        return callBool(51, device, &ipRef, port, password);
    }
    void CloseConnection() { call(55); }
    bool SetTerminalEnabled(std::int32_t device, std::int32_t state) { return callBool(22, device, state); }
    bool SyncTerminalClock(std::int32_t device) { return callBool(25, device); }
    bool ReadStatusValue(std::int32_t device, std::int32_t index, std::int32_t& value) {
        return callBool(19, device, index, &value);
    }
    bool StartNewRecordRead(std::int32_t device) { return callBool(13, device); }
    bool StartRecordRead(std::int32_t device) { return callBool(17, device); }
    // v[0] .. v[9] are values 1 to 10.
    bool FetchNewRecord(std::int32_t device, std::int32_t (&v)[10]) { return fetchInto(14, device, v); }
    bool FetchRecord(std::int32_t device, std::int32_t (&v)[10]) { return fetchInto(18, device, v); }
    bool ClearRecordStore(std::int32_t device) { return callBool(36, device); }
    bool DoorCommand(std::int32_t device, std::int32_t command) { return callBool(47, device, command); }
    bool DownloadEnrolData(std::int32_t device, std::int32_t person, std::int32_t device2,
                           std::int32_t finger, std::int32_t& a, platform::OleVariant& data,
                           std::int32_t& b) {
        return callBool(6, device, person, device2, finger, &a, &data, &b);
    }
    bool UploadEnrolData(std::int32_t device, std::int32_t person, std::int32_t device2, std::int32_t finger,
                         std::int32_t fifth, platform::OleVariant& data, std::int32_t seventh) {
        return callBool(8, device, person, device2, finger, fifth, &data, seventh);
    }
};

} // namespace yoklama
