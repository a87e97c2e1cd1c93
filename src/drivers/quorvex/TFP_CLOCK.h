#pragma once

#include "drivers/FpClockFamily.h"

namespace yoklama {

// Wrapper of the FP_CLOCK control ("Quorvex" terminals).
class TFP_CLOCK : public FpClockFamily {
public:
    static constexpr const char* ClassId = "{87733EE1-D095-442B-A200-6DE90C5C8318}";
    using FpClockFamily::FpClockFamily;

    bool SyncTerminalClock(std::int32_t device) { return callBool(20, device); }
    bool ClearAdministrators(std::int32_t device) { return callBool(55, device); }
    bool DownloadEnrolData(std::int32_t device, std::int32_t person, std::int32_t device2,
                           std::int32_t finger, std::int32_t& a, platform::OleVariant& data,
                           std::int32_t& b) {
        return callBool(4, device, person, device2, finger, &a, &data, &b);
    }
    bool UploadEnrolData(std::int32_t device, std::int32_t person, std::int32_t device2, std::int32_t finger,
                         std::int32_t fifth, platform::OleVariant& data, std::int32_t seventh) {
        return callBool(5, device, person, device2, finger, fifth, &data, seventh);
    }
};

} // namespace yoklama
