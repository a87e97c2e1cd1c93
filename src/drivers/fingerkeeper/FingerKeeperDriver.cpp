#include "drivers/fingerkeeper/FingerKeeperDriver.h"

#include "collect/FingerKeeperFrame.h"
#include "collect/StepRecorder.h"
#include "drivers/StepNames.h"
#include "drivers/fingerkeeper/TFingerKeeper.h"
#include "host/TerminalRun.h"
#include "platform/Ansi.h"
#include "platform/LocalTime.h"
#include "platform/OleDateTime.h"

namespace yoklama::fingerkeeper {
namespace {

class Steps final : public FingerKeeperSteps {
public:
    Steps(TerminalRun& host, int index)
        : m_host(host), m_r(host.terminalTable()[static_cast<std::size_t>(index)]) {}

    bool create() override {
        m_fk.reset();
        m_fk = std::make_unique<TFingerKeeper>(TFingerKeeper::Environment{m_host.libraryFolder(),
                                                                          &m_host.debugOutput(),
                                                                          &m_host.regionalSettings()},
                                               m_r.cihazId, platform::toAnsi(m_r.IP.toStdString()),
                                               ConnectArg7, m_r.Port, ConnectArg4, ConnectArg5, m_r.sifre);
        if (m_fk->loadStatus() != 0) {
            m_loadFailure = m_fk->lastFailure();
            return false;
        }
        return true;
    }
    bool hasInstance() const override { return m_fk != nullptr; }
    bool connect() override {
        return step(steps::Connection, [&] { return m_fk->connect(); });
    }
    bool disable() override {
        m_disableTried = m_fk != nullptr;
        return step(steps::Disabling, [&] { return m_fk->cihazDurumuAyarla(0); });
    }
    bool setClockToNow() override {
        return step(steps::ClockSetting,
                    [&] { return m_fk->saatTarihYaz(platform::toOleDate(platform::localTimeNow())); });
    }
    bool recordCount(std::int32_t& count) override {
        return step(steps::RecordCount, [&] { return m_fk->cihazStatusuOku(6, count); });
    }
    bool beginRead(bool newOnly) override {
        return step(steps::ReadStart, [&] { return m_fk->readAllGLogData(newOnly ? 1 : 0); });
    }
    bool readNext(FingerKeeperFetch& f) override {
        if (m_fk == nullptr)
            return false;
        if (m_fk->getAllGLogData(f.person, f.second, f.third, f.date))
            return true;
        if (m_fk->lastResult() != 0)
            m_endText = "FK_GetGeneralLogData sonucu " + std::to_string(m_fk->lastResult());
        return false;
    }
    std::string endOfReadText() const override { return m_endText; }
    bool clearRecords() override {
        return step(steps::Clearing, [&] { return m_fk->clearGLogData(); });
    }
    bool enableDevice() override {
        return step(steps::Enabling, [&] { return m_fk->cihazDurumuAyarla(1); });
    }
    bool disableTried() const override { return m_disableTried; }
    std::string failure() const override {
        return m_steps.failure().empty() ? m_loadFailure : m_steps.failure();
    }
    bool reconnectAndEnable() override {
        if (m_fk == nullptr)
            return false;
        // A dropped connection still counts as open in the wrapper: close it, and
        // the enable opens a new one.
        m_fk->disconnect();
        return enableDevice();
    }
    void disconnectAndFree() override {
        if (m_fk == nullptr)
            return;
        m_fk->disconnect();
        m_fk.reset();
    }

private:
    template <class Call> bool step(const char* name, Call call) {
        if (m_fk == nullptr)
            return false;
        return m_steps(name, call());
    }

    TerminalRun& m_host;
    const TReader m_r;
    // The wrapper of this one sequence, never kept past it.
    std::unique_ptr<TFingerKeeper> m_fk;
    bool m_disableTried = false;
    // Why the library could not be used, and the last step that failed, with
    // the library's text.
    std::string m_loadFailure;
    StepRecorder m_steps{[this] { return m_fk ? m_fk->lastFailure() : std::string(); },
                         StepRecorder::Keeps::Last};
    std::string m_endText;
};

} // namespace

void CollectRecords(TerminalRun& host, int index) {
    Steps steps(host, index);
    runFingerKeeperFrame(host, index, steps);
}

bool EnableTerminal(TerminalRun& host, int index) {
    Steps steps(host, index);
    bool ok = false;
    try {
        ok = steps.create() && steps.connect() && steps.enableDevice();
    } catch (...) {
        steps.disconnectAndFree();
        throw;
    }
    steps.disconnectAndFree();
    return ok;
}

void SetClock(TerminalRun& host, int index) {
    host.setStatus(index, QString::fromUtf8(fkstatus::Connecting));
    Steps steps(host, index);
    bool ok = false;
    std::string why;
    try {
        ok = steps.create();
    } catch (const std::exception& e) {
        why = std::string("kütüphane nesnesi oluşturulamadı: ") + e.what();
    } catch (...) {
        why = "kütüphane nesnesi oluşturulamadı";
    }
    try {
        if (ok) {
            ok = steps.connect() && steps.disable();
            if (ok) {
                host.pumpMessages();
                ok = steps.setClockToNow();
            }
        }
        if (!ok && why.empty())
            why = steps.failure();
        // A terminal left disabled is told in the status detail only: the
        // commands write nothing to the log panel.
        if (steps.hasInstance()) {
            const std::string afterwards = enableAfterwards(steps);
            if (!afterwards.empty())
                why += (why.empty() ? "" : "; ") + afterwards;
            steps.disconnectAndFree();
        }
    } catch (const std::exception& e) {
        // Put the terminal back into operation and release it before the error
        // ends the command; the cell ends with the failure text, not the stage.
        std::string detail = e.what();
        if (steps.hasInstance()) {
            if (const std::string afterwards = enableAfterwards(steps, true); !afterwards.empty())
                detail += "; " + afterwards;
            steps.disconnectAndFree();
        }
        host.reportResult(index, {Outcome::Failed, QString::fromUtf8(fkstatus::NoConnection),
                                  QString::fromStdString(detail)});
        throw;
    }
    const QString text = QString::fromUtf8(ok ? fkstatus::ClockSet : fkstatus::NoConnection);
    host.setStatus(index, text);
    const QString reason = QString::fromStdString(why);
    host.reportResult(index, {ok ? okOrWarning(reason) : Outcome::Failed, text, reason});
}

} // namespace yoklama::fingerkeeper
