#include "drivers/ModelRegistry.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using ::testing::ElementsAre;

// The fixed model strings, in the order the commands compare them and the
// editor's model box lists them.
const std::vector<std::string_view> ModelStrings = {"M1 (SBXPC)",       "M2 (SB100DSP)",  "Quorvex",
                                                    "Finger Keeper 01", "Nideka X 659 U", "FaceID HanVon"};

TEST(ModelRegistryTest, EveryModelStringHasItsEntryMatchedExactly) {
    std::vector<std::string_view> listed;
    for (const ModelEntry& e : modelRegistry())
        listed.push_back(e.model);
    ASSERT_EQ(listed, ModelStrings);
    for (const auto m : ModelStrings) {
        const ModelEntry* e = findModel(m);
        ASSERT_NE(e, nullptr) << m;
        EXPECT_EQ(e->model, m);
    }
    for (const char* near : {"m1 (sbxpc)", "M1 (SBXPC) ", " Quorvex", "Nideka", "", "FaceID"})
        EXPECT_EQ(findModel(near), nullptr) << '"' << near << '"';
}

// What the commands walk: the sequences each model offers, and none where it
// has none.
TEST(ModelRegistryTest, SequencesOfEachModel) {
    const struct {
        std::string_view model;
        bool collect, clock, door, admins;
    } rows[] = {
        {"M1 (SBXPC)", true, true, true, false},      {"M2 (SB100DSP)", true, true, true, false},
        {"Quorvex", true, true, true, true},          {"Finger Keeper 01", true, true, false, false},
        {"Nideka X 659 U", true, true, false, false}, {"FaceID HanVon", false, true, true, false},
    };
    for (const auto& r : rows) {
        const ModelEntry* e = findModel(r.model);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->collectRecords != nullptr, r.collect) << r.model;
        EXPECT_EQ(e->setClock != nullptr, r.clock) << r.model;
        EXPECT_EQ(e->openDoor != nullptr, r.door) << r.model;
        EXPECT_EQ(e->deleteAdministrators != nullptr, r.admins) << r.model;
    }
}

// A Nideka terminal's clock goes through the M1 control first, then its own;
// M2 and FaceID terminals take the M1 sequence.
TEST(ModelRegistryTest, ClockSequencesBorrowTheM1One) {
    std::vector<std::string> events;
    test::RecordingFactory factory{events};
    test::FakeWindow host{factory, events};
    host.table = {TReader{1, "127.0.0.1", 4370, 1, 0, "Nideka X 659 U"}};
    findModel("Nideka X 659 U")->setClock(host, 0);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(1,&127.0.0.1,4370,0)", "SyncTerminalClock(1)",
                                    "status(Ok.)", "CloseConnection()", "create", "CloseConnection()",
                                    "ConnectNetwork(127.0.0.1,4370,0)", "SelectDevice(1,3,38400)",
                                    "SyncTerminalClock(1)", "status(Ok.)", "CloseConnection()"));
    for (const std::string_view m : {"M2 (SB100DSP)", "FaceID HanVon"}) {
        events.clear();
        host.table[0].model = std::string(m);
        findModel(m)->setClock(host, 0);
        EXPECT_EQ(events.at(1), "ConnectNetwork(1,&127.0.0.1,4370,0)") << m;
    }
    events.clear();
    findModel("FaceID HanVon")->openDoor(host, 0);
    EXPECT_TRUE(events.empty()) << "accepted, nothing happens";
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

} // namespace
} // namespace yoklama
