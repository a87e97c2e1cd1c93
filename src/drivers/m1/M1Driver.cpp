#include "drivers/m1/M1Driver.h"

#include "collect/IntegerText.h"
#include "drivers/ControlSteps.h"
#include "drivers/EnrolSteps.h"
#include "drivers/m1/TSBXPC.h"

namespace yoklama::m1 {
namespace {

class Steps final : public ControlSteps<TSBXPC> {
public:
    using ControlSteps::ControlSteps;

    bool connectionSteps(std::int32_t& count) override {
        m_connected = step("bağlantı", c().ConnectNetwork(dev(), m_r.IP.toStdString(), m_r.Port, m_r.sifre));
        return m_connected && step("saat ayarı", c().SyncTerminalClock(dev())) && disable() &&
               step("kayıt sayısı okuma", c().ReadStatusValue(dev(), 6, count));
    }
    bool beginReadNew() override { return step("okuma başlatma", c().StartNewRecordRead(dev())); }
    bool readNextNew() override { return c().FetchNewRecord(dev(), m_v); }
    bool beginReadAll() override { return step("okuma başlatma", c().StartRecordRead(dev())); }
    bool readNextAll() override { return c().FetchRecord(dev(), m_v); }
    std::size_t formatRecord(char* out) override {
        return formatRecordLine6(
            out, {m_r.siraNo, m_v[1], m_r.siraNo, m_v[4], m_v[5], m_v[6], m_v[7], m_v[8], m_v[9]});
    }
    bool clearRecords() override { return step("kayıt silme", c().ClearRecordStore(dev())); }
    bool enableDevice() override { return step("terminali etkinleştirme", c().SetTerminalEnabled(dev(), 1)); }
    int pumpsBeforeReading() const override { return 2; }
    bool enableWhenNoFirstRecord() const override { return false; }

private:
    bool reconnect() override {
        return step("yeniden bağlantı", c().ConnectNetwork(dev(), m_r.IP.toStdString(), m_r.Port, m_r.sifre));
    }
    std::int32_t m_v[10] = {};
};

} // namespace

void CollectRecords(CommandHost& host, int index) {
    Steps steps(host, index);
    runControlFrame(host, index, steps);
}

void SetClock(CommandHost& host, int index) {
    runCommandSequence<TSBXPC>(host, index, [](TSBXPC& c, const TReader& r, StepNotes& s) {
        return s("bağlantı", c.ConnectNetwork(r.cihazId, r.IP.toStdString(), r.Port, r.sifre)) &&
               s("saat ayarı", c.SyncTerminalClock(r.cihazId));
    });
}

void OpenDoor(CommandHost& host, int index) {
    runCommandSequence<TSBXPC>(host, index, [](TSBXPC& c, const TReader& r, StepNotes& s) {
        return s("bağlantı", c.ConnectNetwork(r.cihazId, r.IP.toStdString(), r.Port, r.sifre)) &&
               s("kapı açma", c.DoorCommand(r.cihazId, 3));
    });
}

namespace {
bool reconnectForEnrol(TSBXPC& c, const TReader& r) {
    return c.ConnectNetwork(r.cihazId, r.IP.toStdString(), r.Port, r.sifre);
}
} // namespace

void ReadEnrolData(CommandHost& host, EnrolPanel& panel, int index) {
    EnrolSequence<TSBXPC> s(host, index, reconnectForEnrol);
    try {
        // The fields are read after the connection is opened, the download is
        // tried even when it was not.
        if (s.step("bağlantı",
                   s.c().ConnectNetwork(s.dev(), s.r().IP.toStdString(), s.r().Port, s.r().sifre)))
            s.disable();
        const std::int32_t person = strToInt(panel.personText());
        const std::int32_t finger = strToInt(panel.fingerText());
        std::int32_t a = 0, b = 0;
        platform::OleVariant data;
        if (s.step("şablon indirme", s.c().DownloadEnrolData(s.dev(), person, s.dev(), finger, a, data, b)))
            fillMemo(panel, data, 6916);
    } catch (const std::exception& e) {
        s.failed("şablon okunamadı", e);
        throw;
    }
    s.finish(true, "şablon okunamadı");
}

void WriteEnrolData(CommandHost& host, EnrolPanel& panel, int index) {
    EnrolSequence<TSBXPC> s(host, index, reconnectForEnrol);
    try {
        if (s.step("bağlantı",
                   s.c().ConnectNetwork(s.dev(), s.r().IP.toStdString(), s.r().Port, s.r().sifre)))
            s.disable();
        std::vector<int> rejected;
        platform::OleVariant data(buildTemplate(panel.memoLines(), &rejected));
        if (!rejected.empty())
            s.note(rejectedLinesText(rejected));
        s.step("şablon yükleme", s.c().UploadEnrolData(s.dev(), 1, s.dev(), 0, 0, data, EnrolUploadConstant));
    } catch (const std::exception& e) {
        s.failed("şablon yazılamadı", e);
        throw;
    }
    s.finish(true, "şablon yazılamadı");
}

} // namespace yoklama::m1
