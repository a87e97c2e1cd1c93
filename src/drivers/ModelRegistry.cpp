#include "drivers/ModelRegistry.h"

#include "drivers/fingerkeeper/FingerKeeperDriver.h"
#include "drivers/m1/M1Driver.h"
#include "drivers/m2/M2Driver.h"
#include "drivers/nideka/NidekaDriver.h"
#include "drivers/quorvex/QuorvexDriver.h"

#include <iterator>

namespace yoklama {
namespace {

// The clock of a Nideka terminal is set twice: through the M1 control, then its own.
void nidekaSetClock(CommandHost& host, int index) {
    m1::SetClock(host, index);
    nideka::SetClock(host, index);
}

// FaceID terminals accept the door command and nothing happens.
void acceptAndDoNothing(CommandHost&, int) {}

// One line a model: its model string and its driver's sequences; a sequence
// left out is one the model does not have.
// clang-format off
const ModelEntry Registry[] = {
    {.model = m1::Model,           .collectRecords = m1::CollectRecords,           .setClock = m1::SetClock,           .openDoor = m1::OpenDoor,
     .readEnrolData = m1::ReadEnrolData, .writeEnrolData = m1::WriteEnrolData,
     .enrolReadTakesPerson = true, .enableTerminal = m1::EnableTerminal},
    {.model = m2::Model,           .collectRecords = m2::CollectRecords,           .setClock = m1::SetClock,           .openDoor = m2::OpenDoor,
     .enableTerminal = m2::EnableTerminal},
    {.model = quorvex::Model,      .collectRecords = quorvex::CollectRecords,      .setClock = quorvex::SetClock,      .openDoor = quorvex::OpenDoor,
     .deleteAdministrators = quorvex::DeleteAdministrators, .readEnrolData = quorvex::ReadEnrolData, .writeEnrolData = quorvex::WriteEnrolData,
     .enableTerminal = quorvex::EnableTerminal},
    {.model = fingerkeeper::Model, .collectRecords = fingerkeeper::CollectRecords, .setClock = fingerkeeper::SetClock,
     .enableTerminal = fingerkeeper::EnableTerminal},
    {.model = nideka::Model,       .collectRecords = nideka::CollectRecords,       .setClock = nidekaSetClock,
     .enableTerminal = nideka::EnableTerminal},
    {.model = "FaceID HanVon",                                                     .setClock = m1::SetClock,           .openDoor = acceptAndDoNothing},
};
// clang-format on

} // namespace

std::span<const ModelEntry> modelRegistry() {
    return {std::begin(Registry), std::end(Registry)};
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
