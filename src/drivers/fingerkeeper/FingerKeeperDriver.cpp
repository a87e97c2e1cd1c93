#include "drivers/fingerkeeper/FingerKeeperDriver.h"

#include "collect/FingerKeeperFrame.h"
#include "collect/OleDateTime.h"
#include "drivers/ModelSlots.h"
#include "host/CommandHost.h"
#include "platform/Ansi.h"
#include "platform/LocalTime.h"

namespace yoklama::fingerkeeper {
namespace {

class Steps final : public FingerKeeperSteps {
public:
    Steps(CommandHost& host, int index)
        : m_host(host), m_r(host.terminalTable()[static_cast<std::size_t>(index)]),
          m_slot(host.modelSlots().fingerKeeper) {}

    bool create() override {
        m_slot.reset();
        m_slot = std::make_unique<TFingerKeeper>(TFingerKeeper::Environment{m_host.libraryFolder(),
                                                                            &m_host.debugOutput(),
                                                                            &m_host.regionalSettings()},
                                                 m_r.cihazId, platform::toAnsi(m_r.IP.toStdString()),
                                                 ConnectArg7, m_r.Port, ConnectArg4, ConnectArg5, m_r.sifre);
        if (m_slot->loadStatus() != 0) {
            m_failure = m_slot->lastFailure();
            return false;
        }
        return true;
    }
    bool hasInstance() const override { return m_slot != nullptr; }
    bool connect() override {
        return step("bağlantı", [&] { return m_slot->connect(); });
    }
    bool disable() override {
        m_disableTried = m_slot != nullptr;
        return step("terminali devre dışı bırakma", [&] { return m_slot->cihazDurumuAyarla(0); });
    }
    bool setClockToNow() override {
        return step("saat ayarı", [&] { return m_slot->saatTarihYaz(toOleDate(platform::localTimeNow())); });
    }
    bool recordCount(std::int32_t& count) override {
        return step("kayıt sayısı okuma", [&] { return m_slot->cihazStatusuOku(6, count); });
    }
    bool beginRead(bool newOnly) override {
        return step("okuma başlatma", [&] { return m_slot->readAllGLogData(newOnly ? 1 : 0); });
    }
    bool readNext(FingerKeeperFetch& f) override {
        if (m_slot == nullptr)
            return false;
        if (m_slot->getAllGLogData(f.person, f.second, f.third, f.date))
            return true;
        if (m_slot->lastResult() != 0)
            m_endText = "FK_GetGeneralLogData sonucu " + std::to_string(m_slot->lastResult());
        return false;
    }
    std::string endOfReadText() const override { return m_endText; }
    bool clearRecords() override {
        return step("kayıt silme", [&] { return m_slot->clearGLogData(); });
    }
    bool enableDevice() override {
        return step("terminali etkinleştirme", [&] { return m_slot->cihazDurumuAyarla(1); });
    }
    bool disableTried() const override { return m_disableTried; }
    std::string failure() const override { return m_failure; }
    bool reconnectAndEnable() override {
        if (m_slot == nullptr)
            return false;
        // A dropped connection still counts as open in the wrapper: close it, and
        // the enable opens a new one.
        m_slot->disconnect();
        return enableDevice();
    }
    void disconnectAndFree() override {
        if (m_slot == nullptr)
            return;
        m_slot->disconnect();
        m_slot.reset();
    }

private:
    template <class Call> bool step(const char* name, Call call) {
        if (m_slot == nullptr)
            return false;
        const bool ok = call();
        if (!ok)
            m_failure = std::string(name) + " başarısız: " + m_slot->lastFailure();
        return ok;
    }

    CommandHost& m_host;
    const TReader m_r;
    std::unique_ptr<TFingerKeeper>& m_slot;
    bool m_disableTried = false;
    std::string m_failure;
    std::string m_endText;
};

} // namespace

void CollectRecords(CommandHost& host, int index) {
    Steps steps(host, index);
    runFingerKeeperFrame(host, index, steps);
}

void SetClock(CommandHost& host, int index) {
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
        // ends the command.
        std::string detail = e.what();
        if (steps.hasInstance()) {
            if (const std::string afterwards = enableAfterwards(steps, true); !afterwards.empty())
                detail += "; " + afterwards;
            steps.disconnectAndFree();
        }
        host.reportResult(index, {Outcome::Failed, QString::fromUtf8(fkstatus::Connecting),
                                  QString::fromStdString(detail)});
        throw;
    }
    const QString text = QString::fromUtf8(ok ? fkstatus::ClockSet : fkstatus::NoConnection);
    host.setStatus(index, text);
    const QString reason = QString::fromStdString(why);
    host.reportResult(index, {ok ? okOrWarning(reason) : Outcome::Failed, text, reason});
}

} // namespace yoklama::fingerkeeper
