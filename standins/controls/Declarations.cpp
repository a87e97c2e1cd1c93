#include "Declarations.h"

#include "platform/Errors.h"

namespace standins {

using yoklama::platform::DispatchId;
using yoklama::platform::MemberDeclaration;
using yoklama::platform::OleVariant;

const std::vector<ClassDeclarations>& controlDeclarations() {
    using K = yoklama::platform::DispatchKind;
    using M = MemberDeclaration;
    static const std::vector<ClassDeclarations> classes{
#include "ControlDeclarations.inc"
    };
    return classes;
}

const ClassDeclarations* declarationsOf(std::string_view clsid) {
    for (const auto& c : controlDeclarations()) {
        if (c.clsid == clsid)
            return &c;
    }
    return nullptr;
}

const MemberDeclaration* declaredMethod(const ClassDeclarations& c, int dispId) {
    for (const auto& m : c.members) {
        if (m.dispId == dispId && m.kind == MemberDeclaration::Kind::Method)
            return &m;
    }
    return nullptr;
}

void checkCall(const ClassDeclarations& c, DispatchId member, std::span<const OleVariant> args) {
    const MemberDeclaration* m = declaredMethod(c, member.id);
    if (m == nullptr)
        throw yoklama::DispatchError(yoklama::platform::memberNotFoundText(member));
    if (args.size() != m->params.size())
        throw yoklama::DispatchError(yoklama::platform::argumentCountText(member, args.size()));
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (m->params[i] != yoklama::platform::DispatchKind::Variant &&
            yoklama::platform::kindOf(args[i]) != m->params[i])
            throw yoklama::DispatchError(yoklama::platform::argumentMismatchText(member, i + 1));
    }
}

} // namespace standins
