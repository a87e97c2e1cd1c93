/*
 * Maps typed methods to numbered dispatch calls on the control, most of them returning its answer
 * as a bool. StartNewRecordRead goes with FetchNewRecord and StartRecordRead with FetchRecord, the
 * pairs ControlSteps uses. Both fetches share the argument list cached in the base, which is
 * rebuilt when the device or the target array changes.
 */
#pragma once

#include "drivers/ControlWrapper.h"

#include <cstdint>
#include <string>

namespace yoklama {

// The operations that the SB100DSPC and FP_CLOCK controls share, with the same
// dispatch ids and arguments.
class FpClockFamily : public ControlWrapper<9> {
public:
    using ControlWrapper<9>::ControlWrapper;

    bool ConnectNetwork(std::string ip, std::int32_t port, std::int32_t password) {
        // The address goes by reference, so the variant is a local that lives until the call
        // returns.
        platform::OleVariant ipRef(std::move(ip));
        return callBool(43, &ipRef, port, password);
    }
    bool SelectDevice(std::int32_t device) { return callBool(44, device); }
    bool SetTerminalEnabled(std::int32_t device, std::int32_t flag) { return callBool(18, device, flag); }
    bool ReadStatusValue(std::int32_t device, std::int32_t index, std::int32_t& value) {
        return callBool(15, device, index, &value);
    }
    bool StartNewRecordRead(std::int32_t device) { return callBool(9, device); }
    bool StartRecordRead(std::int32_t device) { return callBool(13, device); }
    // v[0] .. v[8] are the nine record values.
    bool FetchNewRecord(std::int32_t device, std::int32_t (&v)[9]) { return fetchInto(10, device, v); }
    bool FetchRecord(std::int32_t device, std::int32_t (&v)[9]) { return fetchInto(14, device, v); }
    bool ClearRecordStore(std::int32_t device) { return callBool(33, device); }
    bool DoorCommand(std::int32_t device, std::int32_t code) { return callBool(40, device, code); }
    // The control's result is dropped, so a failed close is not reported through a return value.
    void CloseConnection() { call(45); }
};

} // namespace yoklama
