// The four stand-in terminal controls, created by class identifier.
#include "Controls.h"

#include "WireControl.h"

namespace standins {
namespace {

using wire::Op;

// Record values as the controls deliver them.
std::array<std::int32_t, 10> tenValues(std::int32_t device, const wire::Record& r) {
    return {device, r.person, r.verify, r.inout, r.year, r.month, r.day, r.hour, r.minute, r.second};
}
std::array<std::int32_t, 10> nineValues(std::int32_t device, const wire::Record& r) {
    return {device, r.person, r.verify, r.inout, r.year, r.month, r.day, r.hour, r.minute};
}
std::array<std::int32_t, 10> eightValues(std::int32_t, const wire::Record& r) {
    return {r.person, r.verify, r.inout, r.year, r.month, r.day, r.hour, r.minute};
}

// "M1": SBXPC. Its connection call carries the device number.
class SBXPC final : public WireControl {
public:
    SBXPC() : WireControl(wire::Family::SBXPC, SBXPCClassId) {
        method(51, [this](auto args) {
            Args a(args, "ConnectNetwork", 4);
            return result(connect(a.text(1), a.integer(2), a.integer(3)) &&
                          m_session.simple(Op::SelectDevice, a.integer(0)));
        });
        closeOp(55);
        deviceValueOp(22, "SetTerminalEnabled", Op::Enable);
        deviceOp(25, "SyncTerminalClock", Op::SyncClock);
        statusOp(19);
        startReadOp(13, "StartNewRecordRead", true);
        fetchOp(14, "FetchNewRecord", 10, tenValues);
        startReadOp(17, "StartRecordRead", false);
        fetchOp(18, "FetchRecord", 10, tenValues);
        deviceOp(36, "ClearRecordStore", Op::ClearRecords);
        deviceValueOp(47, "DoorCommand", Op::Door);
        enrolOps(6, 8);
    }
};

// The shared operations of SB100DSPC ("M2") and FP_CLOCK ("Quorvex").
class NineValueControl final : public WireControl {
public:
    NineValueControl(wire::Family family, std::string_view clsid) : WireControl(family, clsid) {
        method(43, [this](auto args) {
            Args a(args, "ConnectNetwork", 3);
            return result(connect(a.text(0), a.integer(1), a.integer(2)));
        });
        deviceOp(44, "SelectDevice", Op::SelectDevice);
        closeOp(45);
        deviceValueOp(18, "SetTerminalEnabled", Op::Enable);
        statusOp(15);
        startReadOp(9, "StartNewRecordRead", true);
        fetchOp(10, "FetchNewRecord", 9, nineValues);
        startReadOp(13, "StartRecordRead", false);
        fetchOp(14, "FetchRecord", 9, nineValues);
        deviceOp(33, "ClearRecordStore", Op::ClearRecords);
        deviceOp(20, "SyncTerminalClock", Op::SyncClock);
        deviceValueOp(40, "DoorCommand", Op::Door);
        deviceOp(55, "ClearAdministrators", Op::ClearAdmins);
        enrolOps(4, 5);
    }
};

// "Nideka": FK524PXN. One fetch serves both reads.
class FK524PXN final : public WireControl {
public:
    FK524PXN() : WireControl(wire::Family::FK524PXN, FK524PXNClassId) {
        closeOp(41);
        method(42, [this](auto args) {
            Args a(args, "ConnectNetwork", 3);
            return result(connect(a.text(0), a.integer(1), a.integer(2)));
        });
        method(40, [this](auto args) {
            Args a(args, "SelectDevice", 3);
            return result(m_session.simple(Op::SelectDevice, a.integer(0)));
        });
        deviceOp(16, "SyncTerminalClock", Op::SyncClock);
        deviceValueOp(12, "SetTerminalEnabled", Op::Enable);
        statusOp(13);
        startReadOp(9, "StartNewRecordRead", true);
        startReadOp(10, "StartRecordRead", false);
        fetchOp(27, "FetchRecord", 8, eightValues);
        deviceOp(35, "ClearRecordStore", Op::ClearRecords);
    }
};

} // namespace

std::unique_ptr<DispatchObject> createControl(std::string_view clsid) {
    if (clsid == SBXPCClassId)
        return std::make_unique<SBXPC>();
    if (clsid == SB100DSPCClassId)
        return std::make_unique<NineValueControl>(wire::Family::SB100DSPC, SB100DSPCClassId);
    if (clsid == FP_CLOCKClassId)
        return std::make_unique<NineValueControl>(wire::Family::FP_CLOCK, FP_CLOCKClassId);
    if (clsid == FK524PXNClassId)
        return std::make_unique<FK524PXN>();
    return nullptr;
}

} // namespace standins
