// Controls made to differ from what the program calls, for check-controls:
// each class declares what Controls.idl declares, but for one change. They
// are only described, never called.
#include "Declarations.h"
#include "platform/Errors.h"

#include <algorithm>

namespace {

using yoklama::platform::DispatchKind;
using yoklama::platform::DispatchObject;
using yoklama::platform::MemberDeclaration;

class DescribedControl final : public DispatchObject {
public:
    explicit DescribedControl(std::optional<std::vector<MemberDeclaration>> members)
        : m_members(std::move(members)) {}
    yoklama::platform::OleVariant invoke(yoklama::platform::DispatchId,
                                         std::span<yoklama::platform::OleVariant>) override {
        throw yoklama::DispatchError("yalnız tanımlanan bir denetim");
    }
    std::optional<std::vector<MemberDeclaration>> declarations() override { return m_members; }

private:
    std::optional<std::vector<MemberDeclaration>> m_members;
};

MemberDeclaration& method(std::vector<MemberDeclaration>& members, const char* name) {
    return *std::find_if(members.begin(), members.end(), [&](const MemberDeclaration& m) {
        return m.name == name && m.kind == MemberDeclaration::Kind::Method;
    });
}

} // namespace

extern "C" __attribute__((visibility("default"))) DispatchObject* YoklamaCreateControl(const char* clsid) {
    const standins::ClassDeclarations* c = standins::declarationsOf(clsid);
    if (c == nullptr)
        return nullptr;
    std::vector<MemberDeclaration> members = c->members;
    if (c->name == "SBXPC") {
        // The address as a variant reference where the program sends a text one.
        method(members, "ConnectNetwork").params[1] = DispatchKind::VariantRef;
    } else if (c->name == "SB100DSPC") {
        // A method the program calls is not there.
        members.erase(std::find_if(members.begin(), members.end(),
                                   [](const MemberDeclaration& m) { return m.name == "SelectDevice"; }));
    } else if (c->name == "FP_CLOCK") {
        // Under another dispatch id, and a result the program reads as a boolean that is none.
        method(members, "ClearAdministrators").dispId = 56;
        method(members, "ClearRecordStore").result = DispatchKind::None;
    } else {
        // No type information at all.
        return new DescribedControl(std::nullopt);
    }
    return new DescribedControl(std::move(members));
}
