#pragma once

#include "platform/Dispatch.h"

#include <array>
#include <memory>
#include <string_view>

namespace standins {

// The class identifiers of the four stand-in controls, braced, upper case.
inline constexpr const char* SBXPCClassId = "{2894E36D-6941-48E0-ABF9-0D38241884FB}";
inline constexpr const char* SB100DSPCClassId = "{15DB6EAF-4D11-4ECF-A342-2A446B85A58B}";
inline constexpr const char* FP_CLOCKClassId = "{87733EE1-D095-442B-A200-6DE90C5C8318}";
inline constexpr const char* FK524PXNClassId = "{5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}";

// Each control's class identifier and name, as a registry lists them.
struct ControlClass {
    const char* clsid;
    const char* name;
};
inline constexpr std::array<ControlClass, 4> ControlClasses{{
    {SBXPCClassId, "SBXPC"},
    {SB100DSPCClassId, "SB100DSPC"},
    {FP_CLOCKClassId, "FP_CLOCK"},
    {FK524PXNClassId, "FK524PXN"},
}};

// A fresh control of one of these class identifiers (written as above), or
// null for any other text.
std::unique_ptr<yoklama::platform::DispatchObject> createControl(std::string_view clsid);

} // namespace standins
