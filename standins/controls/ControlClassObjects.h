#pragma once

// What a DLL serving the four control classes hands DllGetClassObject: the
// class factory of the class asked for, the factories in the order of
// ControlClasses.

#include "Controls.h"
#include "com/ServerModule.h"
#include "platform/win/WinText.h"

#include <span>

namespace standins {

inline HRESULT controlClassObject(REFCLSID clsid, REFIID iid, void** out,
                                  std::span<com::ClassFactory> factories) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    for (std::size_t i = 0; i < ControlClasses.size() && i < factories.size(); ++i) {
        CLSID id{};
        if (SUCCEEDED(CLSIDFromString(yoklama::platform::win::wide(ControlClasses[i].clsid).c_str(), &id)) &&
            IsEqualCLSID(clsid, id))
            return factories[i].QueryInterface(iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace standins
