// The four stand-in terminal controls, created by class identifier.
#include "WireControl.h"

#include <QString>
#include <cstring>

namespace standins {
namespace {

using wire::Op;

// Fills the by-reference record values from index first on, in the order
// values: device, person, verify, in/out, year, month, day, hour, minute[, second].
void fillRecord(const Args& a, std::size_t first, std::int32_t device, const wire::Record& r, bool seconds) {
    const std::int32_t v[] = {device,  r.person, r.verify, r.inout,  r.year,
                              r.month, r.day,    r.hour,   r.minute, r.second};
    const std::size_t n = seconds ? 10 : 9;
    for (std::size_t i = 0; i < n; ++i)
        a.setRef(first + i, v[i]);
}

// "M1": SBXPC.
class SBXPC final : public WireControl {
public:
    SBXPC() : WireControl(wire::Family::SBXPC) {
        method(51, [this](auto args) {
            Args a(args, "ConnectNetwork", 4);
            return result(connect(a.text(1), a.integer(2), a.integer(3)) &&
                          m_session.simple(Op::SelectDevice, a.integer(0)));
        });
        method(55, [this](auto args) {
            Args a(args, "CloseConnection", 0);
            disconnect();
            return OleVariant();
        });
        method(22, [this](auto args) {
            Args a(args, "SetTerminalEnabled", 2);
            return result(m_session.withInt(Op::Enable, a.integer(0), a.integer(1)));
        });
        method(25, [this](auto args) {
            Args a(args, "SyncTerminalClock", 1);
            return result(m_session.simple(Op::SyncClock, a.integer(0)));
        });
        method(19, [this](auto args) {
            Args a(args, "ReadStatusValue", 3);
            a.requireRefs(2, 2);
            std::int32_t v = 0;
            const bool ok = m_session.status(a.integer(0), a.integer(1), &v);
            if (ok)
                a.setRef(2, v);
            return result(ok);
        });
        method(13, [this](auto args) {
            Args a(args, "StartNewRecordRead", 1);
            return result(startRead(a.integer(0), true));
        });
        method(17, [this](auto args) {
            Args a(args, "StartRecordRead", 1);
            return result(startRead(a.integer(0), false));
        });
        const auto fetch = [this](const char* name) {
            return [this, name](std::span<OleVariant> args) {
                Args a(args, name, 11);
                a.requireRefs(1, 10);
                const std::int32_t device = a.integer(0);
                const wire::Record* r = nextRecord(device);
                if (r != nullptr)
                    fillRecord(a, 1, device, *r, true);
                return result(r != nullptr);
            };
        };
        method(14, fetch("FetchNewRecord"));
        method(18, fetch("FetchRecord"));
        method(36, [this](auto args) {
            Args a(args, "ClearRecordStore", 1);
            return result(m_session.simple(Op::ClearRecords, a.integer(0)));
        });
        method(47, [this](auto args) {
            Args a(args, "DoorCommand", 2);
            return result(m_session.withInt(Op::Door, a.integer(0), a.integer(1)));
        });
        method(6, [this](auto args) {
            Args a(args, "DownloadEnrolData", 7);
            a.requireRefs(4, 6);
            a.setRef(4, 0);
            a.setRef(6, 0);
            return result(downloadEnroll(a.integer(0), a.integer(1), a.integer(3), a.variantRef(5)));
        });
        method(8, [this](auto args) {
            Args a(args, "UploadEnrolData", 7);
            return result(uploadEnroll(a.integer(0), a.integer(1), a.integer(3), a.variantRef(5)));
        });
    }
};

// The shared operations of SB100DSPC ("M2") and FP_CLOCK ("Quorvex").
class NineValueControl final : public WireControl {
public:
    explicit NineValueControl(wire::Family family) : WireControl(family) {
        method(43, [this](auto args) {
            Args a(args, "ConnectNetwork", 3);
            return result(connect(a.text(0), a.integer(1), a.integer(2)));
        });
        method(44, [this](auto args) {
            Args a(args, "SelectDevice", 1);
            return result(m_session.simple(Op::SelectDevice, a.integer(0)));
        });
        method(45, [this](auto args) {
            Args a(args, "CloseConnection", 0);
            disconnect();
            return OleVariant();
        });
        method(18, [this](auto args) {
            Args a(args, "SetTerminalEnabled", 2);
            return result(m_session.withInt(Op::Enable, a.integer(0), a.integer(1)));
        });
        method(15, [this](auto args) {
            Args a(args, "ReadStatusValue", 3);
            a.requireRefs(2, 2);
            std::int32_t v = 0;
            const bool ok = m_session.status(a.integer(0), a.integer(1), &v);
            if (ok)
                a.setRef(2, v);
            return result(ok);
        });
        method(9, [this](auto args) {
            Args a(args, "StartNewRecordRead", 1);
            return result(startRead(a.integer(0), true));
        });
        method(13, [this](auto args) {
            Args a(args, "StartRecordRead", 1);
            return result(startRead(a.integer(0), false));
        });
        const auto fetch = [this](const char* name) {
            return [this, name](std::span<OleVariant> args) {
                Args a(args, name, 10);
                a.requireRefs(1, 9);
                const std::int32_t device = a.integer(0);
                const wire::Record* r = nextRecord(device);
                if (r != nullptr)
                    fillRecord(a, 1, device, *r, false);
                return result(r != nullptr);
            };
        };
        method(10, fetch("FetchNewRecord"));
        method(14, fetch("FetchRecord"));
        method(33, [this](auto args) {
            Args a(args, "ClearRecordStore", 1);
            return result(m_session.simple(Op::ClearRecords, a.integer(0)));
        });
        method(20, [this](auto args) {
            Args a(args, "SyncTerminalClock", 1);
            return result(m_session.simple(Op::SyncClock, a.integer(0)));
        });
        method(40, [this](auto args) {
            Args a(args, "DoorCommand", 2);
            return result(m_session.withInt(Op::Door, a.integer(0), a.integer(1)));
        });
        method(55, [this](auto args) {
            Args a(args, "ClearAdministrators", 1);
            return result(m_session.simple(Op::ClearAdmins, a.integer(0)));
        });
        method(4, [this](auto args) {
            Args a(args, "DownloadEnrolData", 7);
            a.requireRefs(4, 6);
            a.setRef(4, 0);
            a.setRef(6, 0);
            return result(downloadEnroll(a.integer(0), a.integer(1), a.integer(3), a.variantRef(5)));
        });
        method(5, [this](auto args) {
            Args a(args, "UploadEnrolData", 7);
            return result(uploadEnroll(a.integer(0), a.integer(1), a.integer(3), a.variantRef(5)));
        });
    }
};

// "Nideka": FK524PXN.
class FK524PXN final : public WireControl {
public:
    FK524PXN() : WireControl(wire::Family::FK524PXN) {
        method(41, [this](auto args) {
            Args a(args, "CloseConnection", 0);
            disconnect();
            return OleVariant();
        });
        method(42, [this](auto args) {
            Args a(args, "ConnectNetwork", 3);
            return result(connect(a.text(0), a.integer(1), a.integer(2)));
        });
        method(40, [this](auto args) {
            Args a(args, "SelectDevice", 3);
            return result(m_session.simple(Op::SelectDevice, a.integer(0)));
        });
        method(16, [this](auto args) {
            Args a(args, "SyncTerminalClock", 1);
            return result(m_session.simple(Op::SyncClock, a.integer(0)));
        });
        method(12, [this](auto args) {
            Args a(args, "SetTerminalEnabled", 2);
            return result(m_session.withInt(Op::Enable, a.integer(0), a.integer(1)));
        });
        method(13, [this](auto args) {
            Args a(args, "ReadStatusValue", 3);
            a.requireRefs(2, 2);
            std::int32_t v = 0;
            const bool ok = m_session.status(a.integer(0), a.integer(1), &v);
            if (ok)
                a.setRef(2, v);
            return result(ok);
        });
        method(9, [this](auto args) {
            Args a(args, "StartNewRecordRead", 1);
            return result(startRead(a.integer(0), true));
        });
        method(10, [this](auto args) {
            Args a(args, "StartRecordRead", 1);
            return result(startRead(a.integer(0), false));
        });
        method(27, [this](auto args) {
            Args a(args, "FetchRecord", 9);
            a.requireRefs(1, 8);
            const wire::Record* r = nextRecord(a.integer(0));
            if (r != nullptr) {
                const std::int32_t v[] = {r->person, r->verify, r->inout, r->year,
                                          r->month,  r->day,    r->hour,  r->minute};
                for (std::size_t i = 0; i < 8; ++i)
                    a.setRef(1 + i, v[i]);
            }
            return result(r != nullptr);
        });
        method(35, [this](auto args) {
            Args a(args, "ClearRecordStore", 1);
            return result(m_session.simple(Op::ClearRecords, a.integer(0)));
        });
    }
};

} // namespace
} // namespace standins

// The library's registration entry: a fresh control for a registered class
// identifier (upper case, braced), or null.
extern "C" __attribute__((visibility("default"))) yoklama::platform::DispatchObject*
YoklamaCreateControl(const char* clsid) {
    using namespace standins;
    if (std::strcmp(clsid, "{2894E36D-6941-48E0-ABF9-0D38241884FB}") == 0)
        return new SBXPC;
    if (std::strcmp(clsid, "{15DB6EAF-4D11-4ECF-A342-2A446B85A58B}") == 0)
        return new NineValueControl(wire::Family::SB100DSPC);
    if (std::strcmp(clsid, "{87733EE1-D095-442B-A200-6DE90C5C8318}") == 0)
        return new NineValueControl(wire::Family::FP_CLOCK);
    if (std::strcmp(clsid, "{5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}") == 0)
        return new FK524PXN;
    return nullptr;
}
