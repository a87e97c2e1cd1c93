#pragma once

#include "drivers/NineValueControl.h"

namespace yoklama {

// Wrapper of the SB100DSPC control ("M2 (SB100DSP)" terminals).
class TSB100DSPC : public NineValueControl {
public:
    static constexpr const char* ClassId = "{15DB6EAF-4D11-4ECF-A342-2A446B85A58B}";
    static constexpr const char* ControlName = "SB100DSPC";
    // Everything this program calls of it is the family's.
    using Methods = NineValueMethods;
    using NineValueControl::NineValueControl;
};

} // namespace yoklama
