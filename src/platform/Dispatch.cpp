#include "platform/Dispatch.h"

#include <array>
#include <fstream>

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
    return memberText(member) + ": bu biçimde çağrılamaz, DISP_E_MEMBERNOTFOUND 0x80020003";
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

std::string binaryBitness(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 64> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
        return {};
    // ELF: its class byte.
    if (head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return head[4] == 2 ? "64 bit (x64)" : head[4] == 1 ? "32 bit (x86)" : std::string();
    // PE: the machine of the file header the DOS header points at.
    if (head[0] != 'M' || head[1] != 'Z')
        return {};
    const std::uint32_t at =
        head[0x3c] | head[0x3d] << 8 | head[0x3e] << 16 | static_cast<std::uint32_t>(head[0x3f]) << 24;
    std::array<unsigned char, 6> pe{};
    if (!in.seekg(at) || !in.read(reinterpret_cast<char*>(pe.data()), pe.size()))
        return {};
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
        return {};
    const unsigned machine = pe[4] | pe[5] << 8;
    return machine == 0x8664 ? "64 bit (x64)" : machine == 0x14c ? "32 bit (x86)" : std::string();
}

std::string programBitness() {
    return sizeof(void*) == 8 ? "64 bit (x64)" : "32 bit (x86)";
}

} // namespace yoklama::platform
