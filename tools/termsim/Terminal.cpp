#include "Terminal.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>

namespace termsim {
namespace {

using wire::Answer;
using wire::Op;

std::runtime_error bad(const QString& what) {
    return std::runtime_error(what.toStdString());
}

long long nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

wire::Record recordAt(const QDateTime& t, std::int32_t person, int verify, int inout) {
    wire::Record r;
    r.person = person;
    r.verify = static_cast<std::uint8_t>(verify);
    r.inout = static_cast<std::uint8_t>(inout);
    r.year = static_cast<std::uint16_t>(t.date().year());
    r.month = static_cast<std::uint8_t>(t.date().month());
    r.day = static_cast<std::uint8_t>(t.date().day());
    r.hour = static_cast<std::uint8_t>(t.time().hour());
    r.minute = static_cast<std::uint8_t>(t.time().minute());
    r.second = static_cast<std::uint8_t>(t.time().second());
    return r;
}

// The local wall-clock time of an instant, as QDateTime gives it, for millions
// of generated records: the C library's conversion is many times faster.
wire::Record recordAtLocal(long long secs, std::int32_t person, int verify, int inout) {
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (::localtime_r(&t, &tm) == nullptr)
        return recordAt(QDateTime::fromSecsSinceEpoch(secs), person, verify, inout);
    wire::Record r;
    r.person = person;
    r.verify = static_cast<std::uint8_t>(verify);
    r.inout = static_cast<std::uint8_t>(inout);
    r.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    r.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    r.day = static_cast<std::uint8_t>(tm.tm_mday);
    r.hour = static_cast<std::uint8_t>(tm.tm_hour);
    r.minute = static_cast<std::uint8_t>(tm.tm_min);
    r.second = static_cast<std::uint8_t>(tm.tm_sec);
    return r;
}

QDateTime parseTime(const QJsonValue& v, const QString& field) {
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (!t.isValid())
        throw bad(QStringLiteral("%1: \"YYYY-MM-DDThh:mm:ss\" biçiminde bir zaman bekleniyor").arg(field));
    return t;
}

std::vector<std::int32_t> generatedValues(int size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::int32_t> v(static_cast<std::size_t>(size));
    for (auto& x : v)
        x = static_cast<std::int32_t>(rng());
    return v;
}

} // namespace

TerminalConfig parseTerminal(const QJsonObject& o) {
    TerminalConfig c;
    if (!wire::familyFromName(o.value("family").toString().toStdString(), &c.family))
        throw bad(
            QStringLiteral("family: SBXPC, SB100DSPC, FP_CLOCK, FK524PXN, FKAttend veya FaceID olmalı"));
    // A FaceID terminal is only ever reached for its clock: records given to it
    // could never be collected.
    if (c.family == wire::Family::FaceID) {
        for (const char* field : {"records", "generate", "readMark"}) {
            if (o.contains(QLatin1String(field)))
                throw bad(QStringLiteral("%1: FaceID terminali kayıt tutmaz").arg(QLatin1String(field)));
        }
    }
    const QString listen = o.value("listen").toString(QStringLiteral("127.0.0.1:0"));
    const auto colon = listen.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        throw bad(QStringLiteral("listen: \"adres:port\" bekleniyor"));
    c.listenHost = listen.left(colon);
    if (c.listenHost.startsWith('[') && c.listenHost.endsWith(']'))
        c.listenHost = c.listenHost.mid(1, c.listenHost.size() - 2);
    bool ok = false;
    const uint port = listen.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        throw bad(QStringLiteral("listen: geçersiz port"));
    c.port = static_cast<quint16>(port);
    c.device = o.value("device").toInt(1);
    c.password = o.value("password").toInt(0);
    for (const auto& rv : o.value("records").toArray()) {
        const QJsonObject r = rv.toObject();
        c.records.push_back(recordAt(parseTime(r.value("time"), "records.time"), r.value("person").toInt(),
                                     r.value("verify").toInt(1), r.value("inout").toInt(0)));
    }
    if (o.contains("generate")) {
        const QJsonObject g = o.value("generate").toObject();
        const long long count = g.value("count").toInteger(0);
        if (count < 0 || count > 50'000'000)
            throw bad(QStringLiteral("generate.count: 0 ile 50000000 arasında olmalı"));
        QDateTime t = parseTime(g.value("start"), "generate.start");
        const int persons = std::max(1, g.value("persons").toInt(100));
        std::mt19937 rng(static_cast<std::uint32_t>(g.value("seed").toInteger(1)));
        c.records.reserve(c.records.size() + static_cast<std::size_t>(count));
        long long secs = t.toSecsSinceEpoch();
        for (long long i = 0; i < count; ++i) {
            secs += 1 + static_cast<long long>(rng() % 300);
            const auto person = static_cast<std::int32_t>(1 + rng() % static_cast<std::uint32_t>(persons));
            const int verify = 1 + static_cast<int>(rng() % 3);
            const int inout = static_cast<int>(rng() % 2);
            c.records.push_back(recordAtLocal(secs, person, verify, inout));
        }
    }
    const long long mark = o.value("readMark").toInteger(0);
    c.readMark =
        static_cast<std::uint32_t>(std::clamp<long long>(mark, 0, static_cast<long long>(c.records.size())));
    c.clockOffset = o.value("clockOffset").toInteger(0);
    for (const auto& a : o.value("admins").toArray())
        c.admins.push_back(a.toInt());
    for (const auto& tv : o.value("templates").toArray()) {
        const QJsonObject t = tv.toObject();
        std::vector<std::int32_t> values;
        if (t.contains("values")) {
            for (const auto& v : t.value("values").toArray())
                values.push_back(v.toInt());
        } else {
            const int size = t.value("size").toInt(0);
            if (size < 0 || size > 1'000'000)
                throw bad(QStringLiteral("templates.size: 0 ile 1000000 arasında olmalı"));
            values = generatedValues(size, static_cast<std::uint32_t>(t.value("seed").toInteger(1)));
        }
        c.templates[{t.value("person").toInt(), t.value("finger").toInt()}] = std::move(values);
    }
    for (const auto& v : o.value("clockFrom").toArray()) {
        wire::Family family{};
        if (!wire::familyFromName(v.toString().toStdString(), &family))
            throw bad(QStringLiteral("clockFrom: bilinmeyen aile %1").arg(v.toString()));
        c.clockFrom.insert(family);
    }
    const QJsonObject f = o.value("faults").toObject();
    c.faults.refuse = f.value("refuse").toBool(false);
    for (const auto& n : f.value("fail").toArray())
        c.faults.fail.insert(n.toString().toStdString());
    c.faults.dropAfter = f.value("dropAfter").toInteger(-1);
    c.faults.delayMs = f.value("delayMs").toInt(0);
    c.faults.oversize = f.value("oversize").toBool(false);
    c.faults.blackhole = f.value("blackhole").toBool(false);
    c.faults.markAtFetch = f.value("markAtFetch").toBool(false);
    return c;
}

std::vector<TerminalConfig> parseConfig(const QByteArray& json) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (doc.isNull())
        throw bad(QStringLiteral("JSON okunamadı: %1 (konum %2)").arg(err.errorString()).arg(err.offset));
    const QJsonArray list = doc.isArray() ? doc.array() : doc.object().value("terminals").toArray();
    std::vector<TerminalConfig> out;
    int i = 0;
    for (const auto& v : list) {
        try {
            out.push_back(parseTerminal(v.toObject()));
        } catch (const std::runtime_error& e) {
            throw bad(QStringLiteral("terminal %1: %2").arg(i).arg(QString::fromUtf8(e.what())));
        }
        ++i;
    }
    return out;
}

Access accessFor(wire::Family terminal, wire::Family sdk) {
    using wire::Family;
    // The program sets the clock of SB100DSPC and FaceID terminals through the
    // SBXPC control; nothing else of theirs is reached that way.
    if (sdk == Family::SBXPC && (terminal == Family::SB100DSPC || terminal == Family::FaceID))
        return Access::Clock;
    // No SDK speaks for a FaceID terminal.
    if (sdk == terminal && terminal != Family::FaceID)
        return Access::Full;
    return Access::None;
}

namespace {

// What the SBXPC control's clock sequence sends after the handshake: the device
// selection of its connection call and the clock call. It never touches the
// enabled state.
bool clockSequenceOp(wire::Op op) {
    return op == wire::Op::SelectDevice || op == wire::Op::SyncClock;
}

} // namespace

double Terminal::toOleDate(long long epochSeconds) {
    // Local wall-clock date and time, as automation dates count them.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(epochSeconds);
    return static_cast<double>(QDate(1899, 12, 30).daysTo(t.date())) +
           static_cast<double>(t.time().msecsSinceStartOfDay() / 1000) / 86400.0; // whole seconds
}

long long Terminal::fromOleDate(double days) {
    // Automation dates run from the year 100 to the year 9999; anything else
    // (or not a number) is no clock a terminal can take.
    if (!(days >= -657434.0 && days < 2958466.0))
        throw wire::ProtocolError("geçersiz tarih");
    const double whole = std::floor(days);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<long long>(whole));
    const auto secs = static_cast<long long>(std::llround((days - whole) * 86400.0));
    return QDateTime(date, QTime(0, 0)).addSecs(secs).toSecsSinceEpoch();
}

Reply Terminal::answer(Answer status, const std::vector<unsigned char>& body) const {
    Reply r;
    r.frame.resize(5 + body.size());
    r.frame[4] = static_cast<unsigned char>(status);
    if (!body.empty())
        std::memcpy(r.frame.data() + 5, body.data(), body.size());
    wire::finishFrame(r.frame);
    return r;
}

Reply Terminal::refuse(const std::string& why) const {
    Reply r = answer(Answer::Refused, std::vector<unsigned char>(why.begin(), why.end()));
    r.closeAfter = true;
    return r;
}

bool Terminal::failing(Op op) const {
    return m_cfg.faults.fail.count(wire::opName(op)) != 0;
}

Reply Terminal::handle(const unsigned char* payload, std::size_t n, Access& access) {
    wire::Reader in(payload, n);
    const auto op = static_cast<Op>(in.u8());
    if (op == Op::State) {
        const QByteArray json = QJsonDocument(state()).toJson(QJsonDocument::Compact);
        return answer(Answer::Ok, std::vector<unsigned char>(json.begin(), json.end()));
    }
    if (op == Op::Hello) {
        const auto family = static_cast<wire::Family>(in.u8());
        const std::int32_t password = in.i32();
        Access granted = accessFor(m_cfg.family, family);
        if (granted == Access::None && m_cfg.clockFrom.count(family) != 0)
            granted = Access::Clock;
        if (granted == Access::None)
            return refuse(std::string("bu terminal ") + wire::familyName(m_cfg.family) + " ailesinden");
        if (password != m_cfg.password)
            return refuse("şifre yanlış");
        if (failing(op))
            return refuse("bağlantı reddedildi");
        access = granted;
        ++m_connections;
        return answer(Answer::Ok);
    }
    if (access == Access::None)
        return refuse("önce bağlanılmalı");
    if (access == Access::Clock && !clockSequenceOp(op))
        return refuse(std::string("bu terminal ") + wire::familyName(m_cfg.family) +
                      " ailesinden; SBXPC denetimi yalnız saatini ayarlayabilir (" + wire::opName(op) +
                      " yapılamaz)");
    const std::int32_t device = in.i32();
    if (device != m_cfg.device || failing(op))
        return answer(Answer::Failed);

    std::vector<unsigned char> body;
    wire::Writer out(body);
    switch (op) {
    case Op::SelectDevice:
        break;
    case Op::Enable:
        m_enabled = in.i32() != 0;
        break;
    case Op::SyncClock:
        m_cfg.clockOffset = 0;
        ++m_clockSets;
        break;
    case Op::SetTime: {
        const double date = in.f64();
        // A clock the terminal cannot show is refused, not taken.
        if (!(date >= -657434.0 && date < 2958466.0))
            return answer(Answer::Failed);
        m_cfg.clockOffset = fromOleDate(date) - nowSeconds();
        ++m_clockSets;
        break;
    }
    case Op::GetTime:
        out.f64(toOleDate(nowSeconds() + m_cfg.clockOffset));
        break;
    case Op::Status: {
        const std::int32_t index = in.i32();
        out.i32(index == 6 ? static_cast<std::int32_t>(m_cfg.records.size()) : 0);
        break;
    }
    case Op::ReadRecords: {
        const bool newOnly = in.u8() != 0;
        const std::size_t from = newOnly ? m_cfg.readMark : 0;
        const std::size_t count = m_cfg.records.size() - from;
        body.reserve(8 + count * wire::RecordBytes);
        out.u32(static_cast<std::uint32_t>(count));
        out.u32(static_cast<std::uint32_t>(m_cfg.records.size()));
        for (std::size_t i = from; i < m_cfg.records.size(); ++i)
            out.record(m_cfg.records[i]);
        Reply r = answer(Answer::Ok, body);
        // Such a terminal counts a record as delivered once it has sent it,
        // whether or not the client got it or finished the read.
        if (newOnly && m_cfg.faults.markAtFetch)
            m_cfg.readMark = static_cast<std::uint32_t>(m_cfg.records.size());
        if (m_cfg.faults.oversize) {
            // Only the length prefix goes out: it announces more than any
            // client accepts, then the connection is closed.
            const std::uint32_t huge = wire::MaxAnswerBytes + 1;
            std::memcpy(r.frame.data(), &huge, 4);
            r.truncateAt = 4;
            r.closeAfter = true;
            return r;
        }
        if (m_cfg.faults.dropAfter >= 0 && static_cast<std::size_t>(m_cfg.faults.dropAfter) < count) {
            r.truncateAt = 4 + 1 + 8 + m_cfg.faults.dropAfter * static_cast<long long>(wire::RecordBytes);
            r.closeAfter = true;
        }
        return r;
    }
    case Op::AckRead: {
        const std::uint32_t mark = in.u32();
        if (mark > m_cfg.records.size())
            return answer(Answer::Failed);
        m_cfg.readMark = std::max(m_cfg.readMark, mark);
        break;
    }
    case Op::ClearRecords:
        m_cfg.records.clear();
        m_cfg.readMark = 0;
        break;
    case Op::Door:
        m_doorCommands.push_back(in.i32());
        break;
    case Op::ClearAdmins:
        m_cfg.admins.clear();
        break;
    case Op::GetEnroll: {
        const std::int32_t person = in.i32();
        const std::int32_t finger = in.i32();
        const auto it = m_cfg.templates.find({person, finger});
        if (it == m_cfg.templates.end())
            return answer(Answer::Failed);
        out.u32(static_cast<std::uint32_t>(it->second.size()));
        out.bytes(it->second.data(), it->second.size() * 4);
        break;
    }
    case Op::PutEnroll: {
        const std::int32_t person = in.i32();
        const std::int32_t finger = in.i32();
        const std::uint32_t count = in.u32();
        in.need(static_cast<std::size_t>(count) * 4);
        std::vector<std::int32_t> values(count);
        for (auto& v : values)
            v = in.i32();
        m_cfg.templates[{person, finger}] = std::move(values);
        break;
    }
    case Op::DeleteEnroll: {
        const std::int32_t person = in.i32();
        const std::int32_t finger = in.i32();
        if (m_cfg.templates.erase({person, finger}) == 0)
            return answer(Answer::Failed);
        break;
    }
    case Op::EmptyEnroll:
        m_cfg.templates.clear();
        break;
    case Op::ListUsers: {
        std::set<std::int32_t> persons;
        for (const auto& [key, values] : m_cfg.templates)
            persons.insert(key.first);
        out.u32(static_cast<std::uint32_t>(persons.size()));
        for (auto p : persons)
            out.i32(p);
        break;
    }
    default:
        return refuse("bilinmeyen işlem");
    }
    return answer(Answer::Ok, body);
}

QJsonObject Terminal::state() const {
    QJsonObject s;
    s["family"] = wire::familyName(m_cfg.family);
    s["device"] = m_cfg.device;
    s["recordCount"] = static_cast<qint64>(m_cfg.records.size());
    if (m_cfg.records.size() <= 10000) {
        QJsonArray recs;
        for (const auto& r : m_cfg.records) {
            QJsonObject o;
            o["person"] = r.person;
            o["time"] = QStringLiteral("%1-%2-%3T%4:%5:%6")
                            .arg(r.year, 4, 10, QLatin1Char('0'))
                            .arg(r.month, 2, 10, QLatin1Char('0'))
                            .arg(r.day, 2, 10, QLatin1Char('0'))
                            .arg(r.hour, 2, 10, QLatin1Char('0'))
                            .arg(r.minute, 2, 10, QLatin1Char('0'))
                            .arg(r.second, 2, 10, QLatin1Char('0'));
            o["verify"] = r.verify;
            o["inout"] = r.inout;
            recs.append(o);
        }
        s["records"] = recs;
    }
    s["readMark"] = static_cast<qint64>(m_cfg.readMark);
    s["enabled"] = m_enabled;
    s["clock"] = QDateTime::fromSecsSinceEpoch(nowSeconds() + m_cfg.clockOffset).toString(Qt::ISODate);
    s["clockOffset"] = m_cfg.clockOffset;
    s["clockSetCount"] = m_clockSets;
    QJsonArray doors;
    for (auto d : m_doorCommands)
        doors.append(d);
    s["doorCommands"] = doors;
    QJsonArray admins;
    for (auto a : m_cfg.admins)
        admins.append(a);
    s["admins"] = admins;
    s["adminCount"] = static_cast<int>(m_cfg.admins.size());
    QJsonArray templates;
    for (const auto& [key, values] : m_cfg.templates) {
        QJsonObject t;
        t["person"] = key.first;
        t["finger"] = key.second;
        t["size"] = static_cast<qint64>(values.size());
        templates.append(t);
    }
    s["templates"] = templates;
    s["connectionsServed"] = m_connections;
    return s;
}

} // namespace termsim
