#pragma once

#include <memory>
#include <string_view>

#include <windows.h>

#include <ole2.h>

namespace yoklama::platform::win {

class ControlSite;

// A control held the way an ActiveX container holds one it never shows: given
// a client site (before its initialisation when its misc status asks for
// that, after it otherwise), initialised with its properties' defaults, and at
// the end closed without saving and its site taken back, the site released
// before the control's last reference.
class Embedding {
public:
    // The steps before the first call, for an object that is an OLE object;
    // null for one that is not (an automation object), which is used as it
    // is. Raises DispatchError naming the control (what) and the step that
    // failed; what was done is undone first.
    static std::unique_ptr<Embedding> embed(IUnknown* control, std::string_view what);
    ~Embedding();
    Embedding(const Embedding&) = delete;
    Embedding& operator=(const Embedding&) = delete;

private:
    Embedding(IOleObject* object, ControlSite* site) : m_object(object), m_site(site) {}
    void close();

    IOleObject* m_object;
    ControlSite* m_site;
    bool m_siteGiven = false;
};

} // namespace yoklama::platform::win
