#include "drivers/quorvex/QuorvexDriver.h"

#include "drivers/EnrolSteps.h"
#include "drivers/FpClockSteps.h"
#include "drivers/quorvex/TFP_CLOCK.h"
#include "platform/Errors.h"

namespace yoklama::quorvex {
namespace {

class Steps final : public FpClockSteps<TFP_CLOCK> {
public:
    using FpClockSteps::FpClockSteps;

    std::size_t formatRecord(char* out) override {
        switch (m_host.desen()) {
        case 1:
            return formatRecordLine6(out, lineValues(m_r.siraNo));
        case 2:
            return formatRecordLine10(out, lineValues(m_v[3]));
        default:
            // No layout exists for other values: never guess one, and never clear
            // a terminal whose records could not be written.
            throw SettingsError("Kayıt deseni ayarı (OUTPUT/desen = " + std::to_string(m_host.desen()) +
                                ") geçersiz: 1 veya 2 olmalı");
        }
    }
    bool allRecordsForcesRead() const override { return true; }
};

} // namespace

void CollectRecords(CommandHost& host, int index) {
    Steps steps(host, index);
    runControlFrame(host, index, steps);
}

void SetClock(CommandHost& host, int index) {
    runCommandSequence<TFP_CLOCK>(host, index, [](TFP_CLOCK& c, const TReader& r, StepNotes& s) {
        return s("bağlantı", c.ConnectNetwork(r.IP.toStdString(), r.Port, r.sifre)) &&
               s("cihaz seçimi", c.SelectDevice(r.cihazId)) &&
               s("saat ayarı", c.SyncTerminalClock(r.cihazId));
    });
}

void OpenDoor(CommandHost& host, int index) {
    openDoorOneThenFour<TFP_CLOCK>(host, index);
}

void DeleteAdministrators(CommandHost& host, int index) {
    runCommandSequence<TFP_CLOCK>(host, index, [](TFP_CLOCK& c, const TReader& r, StepNotes& s) {
        return s("bağlantı", c.ConnectNetwork(r.IP.toStdString(), r.Port, r.sifre)) &&
               s("cihaz seçimi", c.SelectDevice(r.cihazId)) &&
               s("yönetici silme", c.ClearAdministrators(r.cihazId));
    });
}

namespace {
bool reconnectForEnrol(TFP_CLOCK& c, const TReader& r) {
    return c.ConnectNetwork(r.IP.toStdString(), r.Port, r.sifre) && c.SelectDevice(r.cihazId);
}
} // namespace

void ReadEnrolData(CommandHost& host, EnrolPanel& panel, int index) {
    EnrolSequence<TFP_CLOCK> s(host, index, reconnectForEnrol);
    try {
        bool ok = s.step("bağlantı", s.c().ConnectNetwork(s.r().IP.toStdString(), s.r().Port, s.r().sifre)) &&
                  s.step("cihaz seçimi", s.c().SelectDevice(s.dev()));
        // The download runs only on a terminal taken out of operation.
        if (ok && s.step("terminali devre dışı bırakma", s.disable())) {
            std::int32_t a = 0, b = 0;
            platform::OleVariant data;
            // Always person 1, finger 0: the panel's fields are not this model's.
            ok = s.step("şablon indirme", s.c().DownloadEnrolData(s.dev(), 1, s.dev(), 0, a, data, b));
            if (ok)
                fillMemo(panel, data, TemplateElements - 1);
        }
    } catch (const std::exception& e) {
        s.failed("şablon okunamadı", e);
        throw;
    }
    // A terminal this sequence took out of operation goes back into it,
    // whatever the download gave.
    s.finish(false, "şablon okunamadı");
}

void WriteEnrolData(CommandHost& host, EnrolPanel& panel, int index) {
    EnrolSequence<TFP_CLOCK> s(host, index, reconnectForEnrol);
    bool written = false;
    try {
        if (s.step("bağlantı", s.c().ConnectNetwork(s.r().IP.toStdString(), s.r().Port, s.r().sifre)) &&
            s.step("cihaz seçimi", s.c().SelectDevice(s.dev())))
            s.disable();
        std::vector<int> rejected;
        platform::OleVariant data(buildTemplate(panel.memoLines(), &rejected));
        if (!rejected.empty())
            s.note(rejectedLinesText(rejected));
        // Uploaded even when the connection failed.
        written = s.step("şablon yükleme",
                         s.c().UploadEnrolData(s.dev(), 1, s.dev(), 0, 0, data, EnrolUploadConstant));
    } catch (const std::exception& e) {
        s.failed("şablon yazılamadı", e);
        throw;
    }
    s.finish(written, "şablon yazılamadı");
}

} // namespace yoklama::quorvex
