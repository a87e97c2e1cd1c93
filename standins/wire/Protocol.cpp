#include "Protocol.h"

namespace wire {

const char* familyName(Family f) {
    switch (f) {
    case Family::SBXPC:
        return "SBXPC";
    case Family::SB100DSPC:
        return "SB100DSPC";
    case Family::FP_CLOCK:
        return "FP_CLOCK";
    case Family::FK524PXN:
        return "FK524PXN";
    case Family::FKAttend:
        return "FKAttend";
    }
    return "?";
}

bool familyFromName(std::string_view name, Family* out) {
    for (auto f : {Family::SBXPC, Family::SB100DSPC, Family::FP_CLOCK, Family::FK524PXN, Family::FKAttend}) {
        if (name == familyName(f)) {
            *out = f;
            return true;
        }
    }
    return false;
}

const char* opName(Op op) {
    switch (op) {
    case Op::Hello:
        return "connect";
    case Op::SelectDevice:
        return "selectDevice";
    case Op::Enable:
        return "enable";
    case Op::SyncClock:
        return "syncClock";
    case Op::SetTime:
        return "setTime";
    case Op::GetTime:
        return "getTime";
    case Op::Status:
        return "status";
    case Op::ReadRecords:
        return "readRecords";
    case Op::AckRead:
        return "ackRead";
    case Op::ClearRecords:
        return "clearRecords";
    case Op::Door:
        return "door";
    case Op::ClearAdmins:
        return "clearAdmins";
    case Op::GetEnroll:
        return "getEnroll";
    case Op::PutEnroll:
        return "putEnroll";
    case Op::DeleteEnroll:
        return "deleteEnroll";
    case Op::EmptyEnroll:
        return "emptyEnroll";
    case Op::ListUsers:
        return "listUsers";
    case Op::State:
        return "state";
    }
    return "?";
}

} // namespace wire
