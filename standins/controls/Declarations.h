#pragma once

#include "platform/Dispatch.h"

#include <string>
#include <string_view>
#include <vector>

namespace standins {

// One control class as Controls.idl declares it: its class identifier
// (braced, upper case), its name and the members of its default interface.
struct ClassDeclarations {
    std::string clsid;
    std::string name;
    std::vector<yoklama::platform::MemberDeclaration> members;
};

// Every class Controls.idl declares, made from it at build time.
const std::vector<ClassDeclarations>& controlDeclarations();

// The declarations of one class identifier (written as above), or null.
const ClassDeclarations* declarationsOf(std::string_view clsid);

// The method a class declares under a dispatch id, or null.
const yoklama::platform::MemberDeclaration* declaredMethod(const ClassDeclarations& c, int dispId);

// Refuses a call the declaration does not allow, as the system's type-library
// dispatch refuses it, with the text the Windows host writes: an unknown
// member, the wrong number of arguments, or an argument not of the declared
// kind (a by-reference argument must be a reference to exactly the declared
// type; this is stricter than the system for by-value ones, which it would
// convert, so that the program is held to the declarations themselves).
void checkCall(const ClassDeclarations& c, yoklama::platform::DispatchId member,
               std::span<const yoklama::platform::OleVariant> args);

} // namespace standins
