#pragma once

#include "platform/OleVariant.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama::platform {

// The kind of a dispatch argument or result as a declaration names it, and as
// a caller sends it: automation never coerces a typed by-reference parameter,
// so a `BSTR*` must arrive as a reference to a BSTR, not to a variant.
enum class DispatchKind : std::uint8_t {
    None,       // no result
    Integer,    // long, VT_I4
    IntegerRef, // long*, VT_BYREF|VT_I4
    Boolean,    // VARIANT_BOOL, VT_BOOL
    Text,       // BSTR, VT_BSTR
    TextRef,    // BSTR*, VT_BYREF|VT_BSTR
    Variant,    // VARIANT
    VariantRef, // VARIANT*, VT_BYREF|VT_VARIANT
    Other,      // any other type: never what this program sends
};

// The declaration's own word for a kind ("long", "BSTR*", ...), for messages.
std::string_view kindText(DispatchKind kind);

// The kind an argument of this value travels as.
DispatchKind kindOf(const OleVariant& value);

// One method of a control as this program calls it: name, dispatch id, the
// kinds of its arguments in order, and the kind of its result. The wrappers
// declare every operation so, beside the method that calls it.
struct DispatchMethod {
    static constexpr std::size_t MaxArguments = 12;
    constexpr DispatchMethod(std::string_view n, int id, DispatchKind r,
                             std::initializer_list<DispatchKind> a)
        : name(n), dispId(id), result(r), count(a.size()) {
        std::size_t i = 0;
        for (DispatchKind k : a)
            arguments[i++] = k;
    }
    std::span<const DispatchKind> args() const { return {arguments.data(), count}; }

    std::string_view name;
    int dispId;
    DispatchKind result;
    std::array<DispatchKind, MaxArguments> arguments{};
    std::size_t count;
};

// What a call names: the member's dispatch id and, for the messages of a
// failed call, the operation's name (empty when the caller has none).
struct DispatchId {
    DispatchId(int id, std::string_view name = {}) : id(id), name(name) {}
    DispatchId(const DispatchMethod& m) : id(m.dispId), name(m.name) {}
    int id;
    std::string_view name;
};

// One member of a control as its own type information declares it.
struct MemberDeclaration {
    int dispId = 0;
    std::string name;
    // A method, or a property's read or write.
    enum class Kind : std::uint8_t { Method, PropertyGet, PropertyPut } kind = Kind::Method;
    DispatchKind result = DispatchKind::None;
    std::vector<DispatchKind> params;
};

// The text of a call that the dispatch refused, the way the Windows host
// writes it: "ConnectNetwork (51): 2. bağımsız değişken uygun değil,
// DISP_E_TYPEMISMATCH 0x80020005". position counts from 1, 0 when the
// argument is not known; a call without a name is named by its dispatch id.
std::string argumentMismatchText(DispatchId member, std::size_t position);
// The same for a call with the wrong number of arguments.
std::string argumentCountText(DispatchId member, std::size_t given);
// The same for a member the object does not have as a method.
std::string memberNotFoundText(DispatchId member);
// "ConnectNetwork (51)", or "Dağıtım kimliği 51" for a call without a name.
std::string memberText(DispatchId member);
// The same texts after any name of the member (what): code is the HRESULT's
// name and value as Windows writes it ("DISP_E_OVERFLOW 0x8002000A").
std::string argumentFailureText(std::string_view what, std::size_t position, std::string_view code);
std::string argumentCountFailureText(std::string_view what, std::size_t given);

// A late-bound automation object: methods are called by dispatch id with
// positional arguments. Raises DispatchError when the call does not fit.
class DispatchObject {
public:
    virtual ~DispatchObject() = default;
    virtual OleVariant invoke(DispatchId member, std::span<OleVariant> args) = 0;
    // The object's own text of its last failed call, where its host can tell
    // (our stand-ins do; a maker's control gives none): UTF-8, empty otherwise.
    virtual std::string lastFailureText() const { return {}; }
    // The members its type information declares, or nothing when it gives
    // none (a control without type information cannot be checked). Raises
    // DispatchError when the information is there and cannot be read.
    virtual std::optional<std::vector<MemberDeclaration>> declarations() { return std::nullopt; }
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

// Where a class is registered, as a site's check of its controls reports it.
struct ControlRegistration {
    // Registered for programs of this program's bitness.
    bool registered = false;
    // The bitness it is registered for instead ("32 bit (x86)"), when it is
    // registered only for programs of the other one; empty otherwise.
    std::string otherBitness;
    // The registered server file, as the registration names it.
    std::filesystem::path file;
    bool fileExists = false;
};

// The bitness of a program or library file: "32 bit (x86)", "64 bit (x64)",
// or empty when the file is no program this system knows.
std::string binaryBitness(const std::filesystem::path& file);
// The bitness of this program, in the same words.
std::string programBitness();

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
    // How the class is registered, without creating anything.
    ControlRegistration registration(std::string_view clsid);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace yoklama::platform
