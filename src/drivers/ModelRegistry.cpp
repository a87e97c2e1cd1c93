#include "drivers/ModelRegistry.h"

#include "drivers/fingerkeeper/FingerKeeperDriver.h"
#include "drivers/m1/M1Driver.h"
#include "drivers/m2/M2Driver.h"
#include "drivers/nideka/NidekaDriver.h"
#include "drivers/quorvex/QuorvexDriver.h"
#include "settings/ModelStrings.h"

#include <array>

namespace yoklama {
namespace {

// The clock of a Nideka terminal is set twice: through the M1 control, then its own.
void nidekaSetClock(CommandHost& host, int index) {
    m1::SetClock(host, index);
    nideka::SetClock(host, index);
}

// FaceID terminals accept the door command and nothing happens.
void acceptAndDoNothing(CommandHost&, int) {}

// clang-format off
const std::array<ModelEntry, 6> Registry = {{
    {model::M1,           m1::CollectRecords,      m1::SetClock,      m1::OpenDoor,       nullptr,                       m1::ReadEnrolData, m1::WriteEnrolData},
    {model::M2,           m2::CollectRecords,      m1::SetClock,      m2::OpenDoor,       nullptr,                       nullptr, nullptr},
    {model::Quorvex,      quorvex::CollectRecords, quorvex::SetClock, quorvex::OpenDoor,  quorvex::DeleteAdministrators, quorvex::ReadEnrolData, quorvex::WriteEnrolData},
    {model::FingerKeeper, fingerkeeper::CollectRecords, fingerkeeper::SetClock, nullptr,  nullptr,                       nullptr, nullptr},
    {model::Nideka,       nideka::CollectRecords,  nidekaSetClock,    nullptr,            nullptr,                       nullptr, nullptr},
    {model::FaceID,       nullptr,                 m1::SetClock,      acceptAndDoNothing, nullptr,                       nullptr, nullptr}
}};
// clang-format on

} // namespace

std::span<const ModelEntry> modelRegistry() {
    return Registry;
}

const ModelEntry* findModel(std::string_view modelString) {
    for (const ModelEntry& e : Registry) {
        if (e.model == modelString)
            return &e;
    }
    return nullptr;
}

Sequence clockSequenceFor(std::string_view modelString) {
    const ModelEntry* e = findModel(modelString);
    return e != nullptr && e->setClock != nullptr ? e->setClock : m1::SetClock;
}

} // namespace yoklama
