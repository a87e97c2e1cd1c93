#pragma once

#include "platform/OleVariant.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace yoklama::platform {

// A late-bound automation object: methods are called by dispatch id with
// positional arguments. Raises DispatchError when the call does not fit.
class DispatchObject {
public:
    virtual ~DispatchObject() = default;
    virtual OleVariant invoke(int dispId, std::span<OleVariant> args) = 0;
    // The object's own text of its last failed call, where its host can tell
    // (our stand-ins do; a maker's control gives none): UTF-8, empty otherwise.
    virtual std::string lastFailureText() const { return {}; }
};

// How a member is invoked, with automation's flag values: as a method, as a
// property read, or as either, which automation allows for a member whose value
// is wanted and which takes no argument.
enum class InvokeKind : unsigned { Method = 1, PropertyGet = 2, MethodOrPropertyGet = 3 };

// An automation object: members are looked up by name and then invoked (the
// spreadsheet side). Raises DispatchError when the name is unknown or the member
// cannot be invoked that way.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    virtual OleVariant call(std::string_view member, InvokeKind kind, std::span<OleVariant> args) = 0;
};

// Creates automation objects by ProgID.
class AutomationFactory {
public:
    virtual ~AutomationFactory() = default;
    virtual std::unique_ptr<AutomationObject> createAutomation(std::string_view progId) = 0;
};

// Creates controls by class identifier.
class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    virtual std::unique_ptr<DispatchObject> create(std::string_view clsid) = 0;
};

// Creates the controls registered on this computer by class identifier, the way
// an ActiveX host does. On Windows that is the system registry; here the registry
// is a text file of lines "{CLSID}=library file" or "ProgID=library file"
// (relative names resolve against the registry file's folder), and each library
// exports
//   extern "C" yoklama::platform::DispatchObject* YoklamaCreateControl(const char* clsid);
// and, for automation servers,
//   extern "C" yoklama::platform::AutomationObject* YoklamaCreateAutomation(const char* progId);
class ControlHost final : public ControlFactory, public AutomationFactory {
public:
    // The registry beside the running executable ("controls.reg").
    static std::filesystem::path defaultRegistry();

    explicit ControlHost(std::filesystem::path registryFile = defaultRegistry());
    ~ControlHost() override;
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    // A fresh, unshown instance of the control. Raises DispatchError "class not
    // registered" for an unknown identifier (compared without case).
    std::unique_ptr<DispatchObject> create(std::string_view clsid) override;
    // A fresh automation object by ProgID (compared without case); raises as create.
    std::unique_ptr<AutomationObject> createAutomation(std::string_view progId) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace yoklama::platform
