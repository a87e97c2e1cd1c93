#pragma once

#include "drivers/ControlWrapper.h"

#include <cstdint>
#include <string>

namespace yoklama {

// Wrapper of the FK524PXN control ("Nideka X 659 U" terminals).
class TFK524PXN : public ControlWrapper<8> {
public:
    static constexpr const char* ClassId = "{5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}";
    using ControlWrapper<8>::ControlWrapper;

    void CloseConnection() { call(41); }
    bool ConnectNetwork(std::string ip, std::int32_t port, std::int32_t password) {
        return callBool(42, std::move(ip), port, password);
    }
    bool SelectDevice(std::int32_t device, std::int32_t a, std::int32_t b) {
        return callBool(40, device, a, b);
    }
    bool SyncTerminalClock(std::int32_t device) { return callBool(16, device); }
    bool SetTerminalEnabled(std::int32_t device, std::int32_t flag) { return callBool(12, device, flag); }
    bool ReadStatusValue(std::int32_t device, std::int32_t item, std::int32_t& value) {
        return callBool(13, device, item, &value);
    }
    bool StartNewRecordRead(std::int32_t device) { return callBool(9, device); }
    bool StartRecordRead(std::int32_t device) { return callBool(10, device); }
    // v[0] person, v[1] and v[2] record values, v[3] .. v[7] year to minute.
    bool FetchRecord(std::int32_t device, std::int32_t (&v)[8]) { return fetchInto(27, device, v); }
    bool ClearRecordStore(std::int32_t device) { return callBool(35, device); }
};

} // namespace yoklama
