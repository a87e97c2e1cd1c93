#pragma once

#include <array>
#include <string_view>

namespace yoklama {

// The fixed model strings, compared exactly and case-sensitively over the whole text.
namespace model {
inline constexpr std::string_view M1 = "M1 (SBXPC)";
inline constexpr std::string_view M2 = "M2 (SB100DSP)";
inline constexpr std::string_view Quorvex = "Quorvex";
inline constexpr std::string_view FingerKeeper = "Finger Keeper 01";
inline constexpr std::string_view Nideka = "Nideka X 659 U";
inline constexpr std::string_view FaceID = "FaceID HanVon";

// In the order the editor's model box lists them.
inline constexpr std::array<std::string_view, 6> All = {M1, M2, Quorvex, FingerKeeper, Nideka, FaceID};
} // namespace model

enum class ModelKind { M1, M2, Quorvex, FingerKeeper, Nideka, FaceID, Other };

constexpr ModelKind modelKindOf(std::string_view modelString) {
    if (modelString == model::M1)
        return ModelKind::M1;
    if (modelString == model::M2)
        return ModelKind::M2;
    if (modelString == model::Quorvex)
        return ModelKind::Quorvex;
    if (modelString == model::FingerKeeper)
        return ModelKind::FingerKeeper;
    if (modelString == model::Nideka)
        return ModelKind::Nideka;
    if (modelString == model::FaceID)
        return ModelKind::FaceID;
    return ModelKind::Other;
}

} // namespace yoklama
