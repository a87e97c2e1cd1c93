#pragma once

#include "drivers/FpClockFamily.h"

namespace yoklama {

// Wrapper of the SB100DSPC control ("M2 (SB100DSP)" terminals).
class TSB100DSPC : public FpClockFamily {
public:
    static constexpr const char* ClassId = "{15DB6EAF-4D11-4ECF-A342-2A446B85A58B}";
    static constexpr const char* ControlName = "SB100DSPC";
    // Everything this program calls of it is the family's.
    using Methods = FpClockFamilyMethods;
    using FpClockFamily::FpClockFamily;
};

} // namespace yoklama
