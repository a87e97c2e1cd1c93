#include "platform/Dispatch.h"

namespace yoklama::platform {

std::string_view kindText(DispatchKind kind) {
    switch (kind) {
    case DispatchKind::None:
        return "void";
    case DispatchKind::Integer:
        return "long";
    case DispatchKind::IntegerRef:
        return "long*";
    case DispatchKind::Boolean:
        return "VARIANT_BOOL";
    case DispatchKind::Text:
        return "BSTR";
    case DispatchKind::TextRef:
        return "BSTR*";
    case DispatchKind::Variant:
        return "VARIANT";
    case DispatchKind::VariantRef:
        return "VARIANT*";
    case DispatchKind::Other:
        break;
    }
    return "başka bir tür";
}

DispatchKind kindOf(const OleVariant& value) {
    if (value.holds<std::int32_t>())
        return DispatchKind::Integer;
    if (value.holds<std::int32_t*>())
        return DispatchKind::IntegerRef;
    if (value.holds<VariantBool>())
        return DispatchKind::Boolean;
    if (value.holds<std::string>())
        return DispatchKind::Text;
    if (value.holds<std::string*>())
        return DispatchKind::TextRef;
    if (value.holds<OleVariant*>())
        return DispatchKind::VariantRef;
    return DispatchKind::Other;
}

std::string memberText(DispatchId member) {
    if (member.name.empty())
        return "Dağıtım kimliği " + std::to_string(member.id);
    return std::string(member.name) + " (" + std::to_string(member.id) + ")";
}

std::string argumentMismatchText(DispatchId member, std::size_t position) {
    return argumentFailureText(memberText(member), position, "DISP_E_TYPEMISMATCH 0x80020005");
}

std::string argumentCountText(DispatchId member, std::size_t given) {
    return argumentCountFailureText(memberText(member), given);
}

std::string memberNotFoundText(DispatchId member) {
    return memberText(member) + ": bu biçimde çağrılamaz (0x80020003)";
}

std::string argumentFailureText(std::string_view what, std::size_t position, std::string_view code) {
    std::string text = std::string(what) + ": ";
    if (position > 0)
        text += std::to_string(position) + ". ";
    return text + "bağımsız değişken uygun değil, " + std::string(code);
}

std::string argumentCountFailureText(std::string_view what, std::size_t given) {
    return std::string(what) + ": bağımsız değişken sayısı yanlış (" + std::to_string(given) +
           " verildi), DISP_E_BADPARAMCOUNT 0x8002000E";
}

} // namespace yoklama::platform
