#pragma once

#include "drivers/NineValueControl.h"

namespace yoklama {

// The FP_CLOCK control's methods beyond the family's, as it declares them.
struct FP_CLOCKMethods : NineValueMethods {
    static constexpr M SyncTerminalClock{"SyncTerminalClock", 20, Boolean, {Integer}};
    static constexpr M ClearAdministrators{"ClearAdministrators", 55, Boolean, {Integer}};
    static constexpr M DownloadEnrolData{
        "DownloadEnrolData",
        4,
        Boolean,
        {Integer, Integer, Integer, Integer, IntegerRef, VariantRef, IntegerRef}};
    static constexpr M UploadEnrolData{
        "UploadEnrolData", 5, Boolean, {Integer, Integer, Integer, Integer, Integer, VariantRef, Integer}};

    static constexpr std::array<const M*, 15> All{
        NineValueMethods::All[0], NineValueMethods::All[1],  NineValueMethods::All[2],
        NineValueMethods::All[3], NineValueMethods::All[4],  NineValueMethods::All[5],
        NineValueMethods::All[6], NineValueMethods::All[7],  NineValueMethods::All[8],
        NineValueMethods::All[9], NineValueMethods::All[10], &SyncTerminalClock,
        &ClearAdministrators,     &DownloadEnrolData,        &UploadEnrolData};
};

// Wrapper of the FP_CLOCK control ("Quorvex" terminals).
class TFP_CLOCK : public NineValueControl {
public:
    static constexpr const char* ClassId = "{87733EE1-D095-442B-A200-6DE90C5C8318}";
    static constexpr const char* ControlName = "FP_CLOCK";
    using Methods = FP_CLOCKMethods;
    using NineValueControl::NineValueControl;

    bool SyncTerminalClock(std::int32_t device) { return callBool<Methods::SyncTerminalClock>(device); }
    bool ClearAdministrators(std::int32_t device) { return callBool<Methods::ClearAdministrators>(device); }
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
