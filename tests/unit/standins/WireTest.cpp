/*
 * Checks the binary protocol and the simulated terminal in one process, handing request bytes
 * straight to the terminal and decoding the frame that comes back, with no socket in between.
 * Requests are built as bare bodies, while a reply frame carries four length bytes, a status byte
 * and then the payload, so payload decoding starts at offset 5. What a connection may do is held
 * in an access variable owned by the test and passed to every call; a successful hello raises it,
 * and some tests set it directly to skip the handshake. The remaining tests cover the decoders,
 * the record block and the configuration parser without sending anything to a terminal.
 */
#include "termsim/Terminal.h"
#include "wire/Protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

namespace wire {
// Names the family in test names and messages.
void PrintTo(Family f, std::ostream* os) {
    *os << familyName(f);
}
} // namespace wire

namespace {

using namespace wire;

// Builds a request body: the op byte, then the family byte if one is given, then the integers. A
// negative familyByte leaves that byte out, which is right for everything but Hello. Hello with
// password 9 is thus 1 + 1 + 4 = 6 bytes. Fields that are not 32-bit integers, such as flags,
// counts and dates, are appended by the caller afterwards.
std::vector<unsigned char> request(Op op, std::initializer_list<std::int32_t> ints, int familyByte = -1) {
    std::vector<unsigned char> out;
    Writer w(out);
    w.u8(static_cast<std::uint8_t>(op));
    if (familyByte >= 0)
        w.u8(static_cast<std::uint8_t>(familyByte));
    for (auto i : ints)
        w.i32(i);
    return out;
}

// The status sits behind the four length bytes. at() throws on a shorter frame, so a truncated
// reply fails the test instead of being read past its end.
Answer status(const termsim::Reply& r) {
    return static_cast<Answer>(r.frame.at(4));
}

TEST(WireTest, FrameLengthLimits) {
    const unsigned char zero[4] = {0, 0, 0, 0};
    // The length is little-endian: 0x10 in the third byte is 16 * 65536 = 1048576, and the first
    // byte adds 1.
    const unsigned char big[4] = {0x01, 0x00, 0x10, 0x00}; // 1 MiB + 1
    const unsigned char ok[4] = {0x05, 0, 0, 0};
    EXPECT_THROW(frameLength(zero, MaxRequestBytes), ProtocolError);
    EXPECT_THROW(frameLength(big, MaxRequestBytes), ProtocolError);
    EXPECT_EQ(frameLength(ok, MaxRequestBytes), 5u);
}

TEST(WireTest, DecodersRejectBodiesShorterThanAnnounced) {
    std::vector<unsigned char> body;
    Writer w(body);
    w.u32(1000000); // a million records announced
    w.u32(0);
    w.record(Record{42, 1, 0, 2026, 12, 1, 8, 0, 0});
    std::vector<Record> recs;
    std::uint32_t mark = 0;
    EXPECT_THROW(decodeRecords(body.data(), body.size(), &recs, &mark), ProtocolError);
    // The count is the first little-endian word, so all four of its bytes are rewritten to turn
    // 1000000 into 1. The body then holds exactly what it announces, and the same decoder accepts
    // it.
    body[0] = 1;
    body[1] = body[2] = body[3] = 0;
    decodeRecords(body.data(), body.size(), &recs, &mark);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].person, 42);
    EXPECT_EQ(recs[0].year, 2026);
    std::vector<std::int32_t> ints;
    // Three bytes cannot even hold the 32-bit count that precedes the values, and two cannot hold
    // a single integer.
    EXPECT_THROW(decodeInts(body.data(), 3, &ints), ProtocolError);
    EXPECT_THROW(decodeInt(body.data(), 2), ProtocolError);
}

class TerminalTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each starts from this
    // configuration: five stored records with the read mark at 2, which leaves three unread.
    termsim::Terminal t{[] {
        termsim::TerminalConfig c;
        c.family = Family::FP_CLOCK;
        c.device = 3;
        c.password = 9;
        for (int i = 0; i < 5; ++i)
            c.records.push_back(Record{i, 1, 0, 2026, 12, 1, 8, static_cast<std::uint8_t>(i), 0});
        c.readMark = 2;
        return c;
    }()};
    // Stands for the state of one connection. The terminal updates it during Hello and consults it
    // for later requests, so it must outlive a single send().
    termsim::Access access = termsim::Access::None;
    termsim::Reply send(const std::vector<unsigned char>& req) {
        return t.handle(req.data(), req.size(), access);
    }
};

TEST_F(TerminalTest, HandshakeChecksFamilyAndPassword) {
    // The order matters: the failed attempts come first, to show that neither a wrong family nor a
    // wrong password leaves any access behind for the request that follows.
    EXPECT_EQ(status(send(request(Op::Status, {3, 6}))), Answer::Refused) << "nothing before the handshake";
    auto wrongFamily = send(request(Op::Hello, {9}, static_cast<int>(Family::SBXPC)));
    EXPECT_EQ(status(wrongFamily), Answer::Refused);
    EXPECT_TRUE(wrongFamily.closeAfter);
    EXPECT_EQ(status(send(request(Op::Hello, {8}, static_cast<int>(Family::FP_CLOCK)))), Answer::Refused);
    EXPECT_EQ(access, termsim::Access::None);
    EXPECT_EQ(status(send(request(Op::Hello, {9}, static_cast<int>(Family::FP_CLOCK)))), Answer::Ok);
    EXPECT_EQ(access, termsim::Access::Full);
    // A wrong device number is answered Failed, not Refused: the session has the right to ask, but
    // the request names device 4 while the terminal is 3.
    EXPECT_EQ(status(send(request(Op::Status, {4, 6}))), Answer::Failed) << "wrong device number";
    EXPECT_EQ(status(send(request(Op::Status, {3, 6}))), Answer::Ok);
}

TEST_F(TerminalTest, NewRecordsMoveTheMarkOnlyWhenAcknowledged) {
    access = termsim::Access::Full;
    // Sends one read and returns how many records came and the mark sent with them. The byte after
    // the device number chooses between unread records (1) and the whole store (0).
    auto read = [&](bool fresh) {
        std::vector<unsigned char> req = request(Op::ReadRecords, {3});
        req.push_back(fresh ? 1 : 0);
        const auto r = send(req);
        std::vector<Record> recs;
        std::uint32_t mark = 0;
        decodeRecords(r.frame.data() + 5, r.frame.size() - 5, &recs, &mark);
        return std::pair{recs.size(), mark};
    };
    // Five records less the mark of 2 gives 3 unread, and the mark offered for acknowledgement is
    // 5.
    EXPECT_EQ(read(true), (std::pair<std::size_t, std::uint32_t>{3, 5}));
    EXPECT_EQ(read(true).first, 3u) << "not acknowledged: delivered again";
    std::vector<unsigned char> ack = request(Op::AckRead, {3});
    // The temporary Writer appends to the vector it was given, so the mark stays in the request
    // after the Writer is gone.
    Writer(ack).u32(5);
    EXPECT_EQ(status(send(ack)), Answer::Ok);
    EXPECT_EQ(read(true).first, 0u);
    // A full read ignores the mark, so acknowledged records are still delivered until they are
    // cleared.
    EXPECT_EQ(read(false).first, 5u);
    EXPECT_EQ(status(send(request(Op::ClearRecords, {3}))), Answer::Ok);
    EXPECT_EQ(read(false).first, 0u);
    // Clearing also takes the mark back to 0; left at 5, it would point beyond the empty store.
    EXPECT_EQ(t.state()["readMark"].toInt(), 0);
}

TEST_F(TerminalTest, MalformedRequestsRaiseForTheConnectionOnly) {
    access = termsim::Access::Full;
    const std::vector<unsigned char> empty;
    // data() of an empty vector may be null, so the size has to be checked before the op byte is
    // read.
    EXPECT_THROW(t.handle(empty.data(), 0, access), ProtocolError);
    // The op byte is followed by only two of the four bytes of the device number.
    const std::vector<unsigned char> shortStatus = {static_cast<unsigned char>(Op::Status), 3, 0};
    EXPECT_THROW(send(shortStatus), ProtocolError);
    std::vector<unsigned char> put = request(Op::PutEnroll, {3, 1, 0});
    // 0x40000000 values of four bytes make 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so a
    // size check that multiplies in 32 bits would let this through.
    Writer(put).u32(0x40000000); // announces far more values than it holds
    EXPECT_THROW(send(put), ProtocolError);
    // An op code the terminal does not serve gets an ordinary answer; only a body that cannot be
    // decoded raises.
    EXPECT_EQ(status(send(request(static_cast<Op>(99), {3}))), Answer::Refused);
    EXPECT_EQ(status(send(request(Op::Status, {3, 6}))), Answer::Ok) << "the terminal is unharmed";
}

// Found by fuzzing: a clock far outside what a date can hold, and an enrolment
// write of no values followed by a read.
TEST_F(TerminalTest, ExtremeClockIsRefusedAndEmptyTemplatesRoundTrip) {
    access = termsim::Access::Full;
    // NaN compares false with everything, so a check that only asks whether the value is too small
    // or too large would miss it. Converting a value like 1e300 to an integer type is undefined,
    // so the range has to be settled before any conversion.
    for (double date : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), 2958466.0}) {
        std::vector<unsigned char> req = request(Op::SetTime, {3});
        Writer(req).f64(date);
        EXPECT_EQ(status(send(req)), Answer::Failed) << date;
    }
    std::vector<unsigned char> ok = request(Op::SetTime, {3});
    Writer(ok).f64(46000.5);
    EXPECT_EQ(status(send(ok)), Answer::Ok);

    std::vector<unsigned char> put = request(Op::PutEnroll, {3, 1, 0});
    Writer(put).u32(0);
    EXPECT_EQ(status(send(put)), Answer::Ok);
    const auto got = send(request(Op::GetEnroll, {3, 1, 0}));
    ASSERT_EQ(status(got), Answer::Ok);
    // Starts with one element so that the final check shows that decoding no values replaces the
    // old contents.
    std::vector<std::int32_t> values{1};
    decodeInts(got.frame.data() + 5, got.frame.size() - 5, &values);
    EXPECT_TRUE(values.empty());
}

// Which SDK may say hello to which terminal: its own, and the SBXPC control to
// the terminals whose clock the program sets through it.
TEST(TerminalFamilyTest, HandshakeGrantsAccessByFamily) {
    using termsim::Access;
    // Access is not symmetric: the SBXPC control gets Clock on an SB100DSPC terminal, but the
    // SB100DSPC SDK gets None on an SBXPC one. A FaceID terminal grants nothing even to its own
    // family, only Clock to SBXPC.
    const struct {
        Family terminal;
        Family sdk;
        Access access;
    } cases[] = {
        {Family::SBXPC, Family::SBXPC, Access::Full},
        {Family::SB100DSPC, Family::SB100DSPC, Access::Full},
        {Family::FP_CLOCK, Family::FP_CLOCK, Access::Full},
        {Family::FK524PXN, Family::FK524PXN, Access::Full},
        {Family::FKAttend, Family::FKAttend, Access::Full},
        {Family::SB100DSPC, Family::SBXPC, Access::Clock},
        {Family::FaceID, Family::SBXPC, Access::Clock},
        {Family::SBXPC, Family::SB100DSPC, Access::None},
        {Family::FP_CLOCK, Family::SBXPC, Access::None},
        {Family::FK524PXN, Family::SBXPC, Access::None},
        {Family::FKAttend, Family::SBXPC, Access::None},
        {Family::FaceID, Family::SB100DSPC, Access::None},
        {Family::FaceID, Family::FP_CLOCK, Access::None},
        {Family::FaceID, Family::FaceID, Access::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(familyName(c.terminal)) + " <- " + familyName(c.sdk));
        // Each row gets its own terminal and access level, so the connection counter is 0 or 1 and
        // nothing carries over from the row before.
        termsim::TerminalConfig cfg;
        cfg.family = c.terminal;
        termsim::Terminal t(cfg);
        termsim::Access access = termsim::Access::None;
        const auto hello = request(Op::Hello, {0}, static_cast<int>(c.sdk));
        const termsim::Reply r = t.handle(hello.data(), hello.size(), access);
        EXPECT_EQ(access, c.access);
        EXPECT_EQ(status(r), c.access == Access::None ? Answer::Refused : Answer::Ok);
        EXPECT_EQ(t.state()["connectionsServed"].toInt(), c.access == Access::None ? 0 : 1);
        if (c.access == Access::None) {
            // The reason fills the rest of the frame after the status byte, without a length or
            // terminator of its own.
            const std::string why(r.frame.begin() + 5, r.frame.end());
            EXPECT_EQ(why, std::string("bu terminal ") + familyName(c.terminal) + " ailesinden");
        }
    }
}

// The SBXPC control on an SB100DSPC or FaceID terminal: the device selection and
// the clock call of its clock sequence are answered, everything else is refused
// with the reason and leaves the terminal as it was.
class ClockOnlySessionTest : public ::testing::TestWithParam<Family> {
protected:
    // GetParam() can be used here because the framework sets the parameter before it constructs
    // the fixture. The clock starts an hour off so that a successful synchronisation is visible as
    // 3600 turning into 0.
    termsim::Terminal t{[] {
        termsim::TerminalConfig c;
        c.family = GetParam();
        c.device = 3;
        c.password = 9;
        c.clockOffset = 3600;
        // FaceID terminals carry no records; the configuration parser rejects them for that family
        // as well.
        if (GetParam() != Family::FaceID) {
            for (int i = 0; i < 4; ++i)
                c.records.push_back(Record{i, 1, 0, 2026, 12, 1, 8, static_cast<std::uint8_t>(i), 0});
        }
        // Gives the refused clear and delete requests something to destroy; on an empty terminal
        // the comparison of states would pass even if they had been carried out.
        c.admins = {1, 2};
        c.templates[{1, 0}] = std::vector<std::int32_t>(354, 7);
        return c;
    }()};
    termsim::Access access = termsim::Access::None;
    termsim::Reply send(const std::vector<unsigned char>& req) {
        return t.handle(req.data(), req.size(), access);
    }
};

TEST_P(ClockOnlySessionTest, AnswersTheClockSequenceAndRefusesTheRest) {
    EXPECT_EQ(status(send(request(Op::Hello, {8}, static_cast<int>(Family::SBXPC)))), Answer::Refused)
        << "the password is checked as for the terminal's own SDK";
    ASSERT_EQ(status(send(request(Op::Hello, {9}, static_cast<int>(Family::SBXPC)))), Answer::Ok);
    ASSERT_EQ(access, termsim::Access::Clock);
    EXPECT_EQ(status(send(request(Op::SelectDevice, {4}))), Answer::Failed) << "wrong device number";
    EXPECT_EQ(status(send(request(Op::SelectDevice, {3}))), Answer::Ok);
    EXPECT_EQ(status(send(request(Op::SyncClock, {3}))), Answer::Ok);
    // Taken after the permitted synchronisation, so its effects belong to the baseline and any
    // later difference comes from a request that should have been refused.
    const QJsonObject before = t.state();
    EXPECT_EQ(before["clockSetCount"].toInt(), 1);
    EXPECT_EQ(before["clockOffset"].toInt(), 0);

    // These requests are given their complete bodies, so that the refusal comes from the access
    // level and not from a decoding error.
    std::vector<unsigned char> setTime = request(Op::SetTime, {3});
    Writer(setTime).f64(46000.5);
    std::vector<unsigned char> ack = request(Op::AckRead, {3});
    Writer(ack).u32(4);
    std::vector<unsigned char> put = request(Op::PutEnroll, {3, 5, 0});
    Writer(put).u32(0);
    std::vector<unsigned char> readAll = request(Op::ReadRecords, {3});
    readAll.push_back(0);
    const std::vector<std::vector<unsigned char>> refused = {
        request(Op::Enable, {3, 0}),
        setTime,
        request(Op::GetTime, {3}),
        request(Op::Status, {3, 6}),
        readAll,
        ack,
        request(Op::ClearRecords, {3}),
        request(Op::Door, {3, 3}),
        request(Op::ClearAdmins, {3}),
        request(Op::GetEnroll, {3, 1, 0}),
        put,
        request(Op::DeleteEnroll, {3, 1, 0}),
        request(Op::EmptyEnroll, {3}),
        request(Op::ListUsers, {3}),
    };
    // closeAfter only tells the caller to close the connection. The terminal itself keeps
    // answering, so the whole list can be sent without another hello.
    for (const auto& req : refused) {
        const std::string name = opName(static_cast<Op>(req[0]));
        SCOPED_TRACE(name);
        const termsim::Reply r = send(req);
        EXPECT_EQ(status(r), Answer::Refused);
        EXPECT_TRUE(r.closeAfter);
        const std::string why(r.frame.begin() + 5, r.frame.end());
        EXPECT_EQ(why, std::string("bu terminal ") + familyName(GetParam()) +
                           " ailesinden; SBXPC denetimi yalnız saatini ayarlayabilir (" + name +
                           " yapılamaz)");
    }
    QJsonObject after = t.state();
    after.remove("clock"); // the wall clock moves on
    QJsonObject expected = before;
    expected.remove("clock");
    EXPECT_EQ(after, expected) << "nothing refused changed the terminal";
    // The first refused request was Enable with 0, so this would be false had it taken effect.
    EXPECT_TRUE(after["enabled"].toBool());
}

// Test names may hold only letters, digits and underscores and must be unique, which the family
// names have to satisfy.
INSTANTIATE_TEST_SUITE_P(Families, ClockOnlySessionTest, ::testing::Values(Family::SB100DSPC, Family::FaceID),
                         [](const auto& p) { return std::string(familyName(p.param)); });

// The records of a read are held once, as they came, and decoded one by one.
TEST(RecordBlockTest, TakesAWholeAnswerAndRefusesAShortOne) {
    // Begins with a status byte and has no length prefix; the offset 1 given to take() skips that
    // byte.
    std::vector<unsigned char> answer{0};
    Writer w(answer);
    w.u32(2);
    w.u32(7);
    w.record(Record{4711, 1, 0, 2026, 12, 1, 8, 5, 9});
    w.record(Record{12, 2, 1, 2026, 12, 2, 17, 30, 0});
    RecordBlock block;
    // Drops the last byte of the second record. Although the first record is complete, the block
    // must stay empty rather than keep part of the answer.
    std::vector<unsigned char> shortAnswer(answer.begin(), answer.end() - 1);
    EXPECT_THROW(block.take(shortAnswer, 1), ProtocolError);
    EXPECT_EQ(block.size(), 0u) << "nothing taken from a short answer";
    block.take(answer, 1);
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block.mark(), 7u);
    EXPECT_EQ(block.at(0), (Record{4711, 1, 0, 2026, 12, 1, 8, 5, 9}));
    EXPECT_EQ(block.at(1), (Record{12, 2, 1, 2026, 12, 2, 17, 30, 0}));
    EXPECT_TRUE(answer.empty()) << "the answer's bytes moved, not copied";
}

TEST(TermsimConfigTest, ParsesAndRejectsWithTheFieldNamed) {
    // The terminals may be wrapped in an object, as here, or given as a bare array, as in the
    // calls below. The mark of 9 is cut to 3, the number of records generated.
    const auto cfgs = termsim::parseConfig(R"({"terminals":[{"family":"FKAttend","listen":"127.0.0.1:0",
        "generate":{"count":3,"start":"2026-01-01T00:00:00","persons":2,"seed":5},"readMark":9,
        "templates":[{"person":1,"finger":2,"size":10,"seed":1}],"faults":{"fail":["door"],"dropAfter":1}}]})");
    ASSERT_EQ(cfgs.size(), 1u);
    EXPECT_EQ(cfgs[0].records.size(), 3u);
    EXPECT_EQ(cfgs[0].readMark, 3u) << "a mark beyond the store is clamped";
    EXPECT_EQ(cfgs[0].templates.at({1, 2}).size(), 10u);
    EXPECT_EQ(
        termsim::parseConfig(R"([{"family":"FKAttend","generate":{"count":3,"start":"2026-01-01T00:00:00",
        "persons":2,"seed":5}}])")[0]
            .records,
        cfgs[0].records)
        << "generation is deterministic";
    const auto faceId = termsim::parseConfig(R"([{"family":"FaceID","device":2,"admins":[1]}])");
    ASSERT_EQ(faceId.size(), 1u);
    EXPECT_EQ(faceId[0].family, Family::FaceID);
    EXPECT_TRUE(faceId[0].records.empty());
    // Beyond broken JSON and bad values, the last three are rejected only because of the family:
    // records, generated records and a read mark are refused for FaceID, while the plain FaceID
    // entry above is accepted.
    for (const char* bad : {"{", R"([{"family":"X"}])", R"([{"family":"SBXPC","listen":"nope"}])",
                            R"([{"family":"SBXPC","records":[{"person":1,"time":"yesterday"}]}])",
                            R"([{"family":"SBXPC","generate":{"count":-1,"start":"2026-01-01T00:00:00"}}])",
                            R"([{"family":"FaceID","records":[{"person":1,"time":"2026-01-01T00:00:00"}]}])",
                            R"([{"family":"FaceID","generate":{"count":1,"start":"2026-01-01T00:00:00"}}])",
                            R"([{"family":"FaceID","readMark":1}])"}) {
        EXPECT_THROW(termsim::parseConfig(bad), std::runtime_error) << bad;
    }
}

} // namespace
