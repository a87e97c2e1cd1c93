#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace yoklama::test {

// A Finger Keeper terminal for termsim's configuration, and one of its records.
inline QJsonObject fkTerminal(int device, QJsonArray records, QJsonObject faults = {}) {
    QJsonObject t{{"family", "FKAttend"}, {"device", device}, {"records", records}};
    if (!faults.isEmpty())
        t["faults"] = faults;
    return t;
}
inline QJsonObject rec(int person, const char* time, int verify = 1, int inout = 0) {
    return QJsonObject{{"person", person}, {"time", time}, {"verify", verify}, {"inout", inout}};
}

} // namespace yoklama::test
