#include "drivers/ModelRegistry.h"

#include "drivers/fingerkeeper/FingerKeeperDriver.h"
#include "drivers/fingerkeeper/TFingerKeeper.h"
#include "drivers/m1/M1Driver.h"
#include "drivers/m1/TSBXPC.h"
#include "drivers/m2/M2Driver.h"
#include "drivers/m2/TSB100DSPC.h"
#include "drivers/nideka/NidekaDriver.h"
#include "drivers/nideka/TFK524PXN.h"
#include "drivers/quorvex/QuorvexDriver.h"
#include "drivers/quorvex/TFP_CLOCK.h"
#include "host/TerminalRun.h"

#include <iterator>
#include <map>

namespace yoklama {
namespace {

// Keeps back the results a sequence reports, so that the terminal's result can
// be told once, from both of its sequences; every other call goes through as it
// comes (the status cell shows each sequence's text).
class HeldResults final : public ForwardingView {
public:
    using ForwardingView::ForwardingView;
    void reportResult(int index, const TerminalResult& result) override { m_held[index] = result; }
    TerminalResult take(int index) {
        const auto it = m_held.find(index);
        if (it == m_held.end())
            return {};
        TerminalResult r = it->second;
        m_held.erase(it);
        return r;
    }

private:
    std::map<int, TerminalResult> m_held;
};

// The clock result of a Nideka terminal from its two sequences: the status is
// the second's, as it is in the cell, but a failed M1 step is never hidden
// behind it: the terminal is then warned, and the reason names the step.
TerminalResult nidekaClockResult(const TerminalResult& viaM1, const TerminalResult& own) {
    if (viaM1.outcome != Outcome::Failed && viaM1.outcome != Outcome::Warning)
        return own;
    TerminalResult r = own;
    QString reason = QStringLiteral("M1 (SBXPC) denetimiyle saat ayarı: ") + viaM1.reason;
    if (own.outcome == Outcome::Failed)
        reason += QStringLiteral("; Nideka denetimiyle saat ayarı: ") + own.reason;
    else {
        reason += QStringLiteral("; Nideka denetimiyle ayarlandı");
        if (!own.reason.isEmpty())
            reason += QStringLiteral(": ") + own.reason;
        r.outcome = Outcome::Warning;
    }
    r.reason = reason;
    return r;
}

// The clock of a Nideka terminal is set twice: through the M1 control, then its
// own. The terminal's result is told once, from both.
void nidekaSetClock(TerminalRun& host, int index) {
    HeldResults heldView(host.view());
    TerminalRun held = host.reportingTo(heldView);
    TerminalResult viaM1;
    // Also when a sequence raises past its result (its control's last
    // release), what was reported so far reaches the host before the
    // exception ends the command.
    const auto tell = [&] {
        const TerminalResult own = heldView.take(index);
        if (viaM1.outcome == Outcome::NotRun) {
            if (own.outcome != Outcome::NotRun)
                host.reportResult(index, own);
        } else
            host.reportResult(index, own.outcome == Outcome::NotRun ? viaM1 : nidekaClockResult(viaM1, own));
    };
    try {
        m1::SetClock(held, index);
        viaM1 = heldView.take(index);
        nideka::SetClock(held, index);
    } catch (...) {
        tell();
        throw;
    }
    tell();
}

// FaceID terminals accept the door command and nothing happens.
void acceptAndDoNothing(TerminalRun&, int) {}

// The makers' components, each with what the wrappers call of it.
template <class Wrapper> constexpr ProgramComponent control() {
    return {Wrapper::ControlName, Wrapper::ClassId, Wrapper::Methods::All, {}};
}
const ProgramComponent SBXPC = control<TSBXPC>();
const ProgramComponent SB100DSPC = control<TSB100DSPC>();
const ProgramComponent FP_CLOCK = control<TFP_CLOCK>();
const ProgramComponent FK524PXN = control<TFK524PXN>();
const ProgramComponent FKAttend{TFingerKeeper::LibraryFile, {}, {}, TFingerKeeper::ExportNames};

// One line a model: its model string, its driver's sequences (a sequence left
// out is one the model does not have) and the components they call.
// clang-format off
const ModelEntry Registry[] = {
    {.model = m1::Model,           .collectRecords = m1::CollectRecords,           .setClock = m1::SetClock,           .openDoor = m1::OpenDoor,
     .readEnrolData = m1::ReadEnrolData, .writeEnrolData = m1::WriteEnrolData,
     .enrolReadTakesPerson = true, .enableTerminal = m1::EnableTerminal, .components = {&SBXPC}},
    {.model = m2::Model,           .collectRecords = m2::CollectRecords,           .setClock = m1::SetClock,           .openDoor = m2::OpenDoor,
     .enableTerminal = m2::EnableTerminal, .components = {&SB100DSPC, &SBXPC}},
    {.model = quorvex::Model,      .collectRecords = quorvex::CollectRecords,      .setClock = quorvex::SetClock,      .openDoor = quorvex::OpenDoor,
     .deleteAdministrators = quorvex::DeleteAdministrators, .readEnrolData = quorvex::ReadEnrolData, .writeEnrolData = quorvex::WriteEnrolData,
     .enableTerminal = quorvex::EnableTerminal, .components = {&FP_CLOCK}},
    {.model = fingerkeeper::Model, .collectRecords = fingerkeeper::CollectRecords, .setClock = fingerkeeper::SetClock,
     .enableTerminal = fingerkeeper::EnableTerminal, .components = {&FKAttend}},
    {.model = nideka::Model,       .collectRecords = nideka::CollectRecords,       .setClock = nidekaSetClock,
     .enableTerminal = nideka::EnableTerminal, .components = {&FK524PXN, &SBXPC}},
    {.model = "FaceID HanVon",                                                     .setClock = m1::SetClock,           .openDoor = acceptAndDoNothing,
     .components = {&SBXPC}},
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
