// The write plan's order and frames, the read plan and its readings, and
// the differences between a profile and what a module reported back.
#include "FakeSerialLibrary.h"
#include "profile/ProfileDiff.h"
#include "profile/WritePlan.h"
#include "protocol/Module1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using profile::PlanOptions;
using profile::Profile;
using profile::Setting;

// Each frame without its CRC, which is checked on its own.
std::vector<std::string> Frames(const std::vector<profile::Step>& plan) {
    // Each step's frame must carry a valid CRC. The last two bytes are then cut, so the expected
    // frames below can be written as plain request text.
    std::vector<std::string> out;
    for (const profile::Step& s : plan) {
        EXPECT_TRUE(kv27::CheckCRC(s.frame, s.frame.size())) << HexOf(s.frame);
        out.push_back(HexOf(Bytes(s.frame.begin(), s.frame.end() - 2)));
    }
    return out;
}

// Sets every field the plan can write: station 7, the rate 19200 (which the plan writes as
// position 6), parity and stop bits as 2, and four offsets in tenths.
Profile Full() {
    Profile p;
    p.station = 7;
    p.baud = 19200;
    p.parity = 2;
    p.stopBits = 2;
    p.offsets = {5, -3, 0, 12};
    return p;
}

TEST(WritePlan, OffsetsThenParityStopBitsRateStationAndTheRestartLast) {
    // Only channels 2 and 4 are set, so the plan writes them one register each, at 01F5 and 01F7.
    // When all four are given, it uses one four-register write instead.
    Profile offsetsOnly;
    offsetsOnly.offsets = {std::nullopt, -3, std::nullopt, 12};
    // Stands for what the module reported. It differs from Full() only in rate, station and the
    // fourth offset, so only those three writes remain in the fourth case.
    Profile current = Full();
    current.baud = 9600;
    current.station = 1;
    current.offsets[3] = 0;
    PlanOptions restart;
    restart.restart = true;
    struct Case {
        const char* what;
        Profile wanted;
        std::uint8_t station;
        const Profile* current;
        PlanOptions options;
        std::vector<std::string> frames;
    };
    // Every write goes to the station passed in. The restart goes to the wanted station when the
    // profile sets one, and with an empty profile it goes to the station passed in.
    const Case cases[] = {
        {"everything, restart at the new station",
         Full(),
         1,
         nullptr,
         restart,
         {"01 10 01 F4 00 04 08 00 05 FF FD 00 00 00 0C", "01 06 00 09 00 02", "01 06 00 08 00 02", "01 06 00 03 00 06",
          "01 06 00 01 00 07", "07 06 00 25 55 AA"}},
        {"everything, no restart",
         Full(),
         3,
         nullptr,
         {},
         {"03 10 01 F4 00 04 08 00 05 FF FD 00 00 00 0C", "03 06 00 09 00 02", "03 06 00 08 00 02", "03 06 00 03 00 06",
          "03 06 00 01 00 07"}},
        {"two offsets, one at a time", offsetsOnly, 1, nullptr, {}, {"01 06 01 F5 FF FD", "01 06 01 F7 00 0C"}},
        {"what the module has already is left out",
         Full(),
         1,
         &current,
         {},
         {"01 06 01 F7 00 0C", "01 06 00 03 00 06", "01 06 00 01 00 07"}},
        {"nothing to write, restart where it is", Profile{}, 5, nullptr, restart, {"05 06 00 25 55 AA"}},
        {"nothing to write", Profile{}, 5, nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Frames(profile::WritePlan(c.wanted, c.station, c.current, c.options)), c.frames);
    }
}

TEST(WritePlan, RequestsGoToTheNewStationOnceItsWriteIsAnswered) {
    PlanOptions restart;
    restart.restart = true;
    // Five writes come before the restart. The first four go to station 1, and from the station
    // write on, requests go to station 7, so the restart reaches the module at its new address.
    const auto plan = profile::WritePlan(Full(), 1, nullptr, restart);
    std::vector<int> targets;
    for (const auto& s : plan) targets.push_back(profile::TargetAfter(s));
    EXPECT_EQ(targets, (std::vector<int>{1, 1, 1, 1, 7, 7}));
    EXPECT_EQ(plan.back().guard, kv27::kDefaultRestartGuard);
}

TEST(ReadPlan, ReadsEverythingAndTakesOnlyValuesAModuleCanHave) {
    // The read plan asks for station, rate, parity and stop bits one register each, then all four
    // offsets in one request.
    EXPECT_EQ(Frames(profile::ReadPlan(1)),
              (std::vector<std::string>{"01 03 00 01 00 01", "01 03 00 03 00 01", "01 03 00 09 00 01",
                                        "01 03 00 08 00 01", "01 03 01 F4 00 04"}));
    struct Case {
        Setting setting;
        const char* reply;
        bool taken;
    };
    // Refused cases are a station of 0 or 0xF8, rate position 12 (past 115200, which is at
    // position 11), stop bits 3, and an offsets reply holding too few bytes.
    const Case cases[] = {
        {Setting::Station, "01 03 02 00 07 F9 86", true},
        {Setting::Station, "01 03 02 00 00 B8 44", false},
        {Setting::Station, "01 03 02 00 F8 B9 C6", false},
        {Setting::Baud, "01 03 02 00 06 38 46", true},
        {Setting::Baud, "01 03 02 00 0C B8 41", false},
        {Setting::Parity, "01 03 02 00 02 39 85", true},
        {Setting::StopBits, "01 03 02 00 02 39 85", true},
        {Setting::StopBits, "01 03 02 00 03 F8 45", false},
        {Setting::Offsets, "01 03 08 00 05 FF FD 00 00 00 0C B9 09", true},
        {Setting::Offsets, "01 03 02 00 05", false},
    };
    // One profile collects every reading. Station 7 is taken before 0 and 0xF8 are refused, yet
    // the final comparison still finds 7, so a refused reply leaves the earlier value in place.
    Profile read;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(profile::TakeReading(c.setting, Hex(c.reply), read), c.taken);
    }
    Profile expected;
    expected.station = 7;
    expected.baud = 19200;
    expected.parity = 2;
    expected.stopBits = 2;
    expected.offsets = {5, -3, 0, 12};
    EXPECT_EQ(read, expected);
}

TEST(ProfileDiff, ListsWhatDiffersAsTheFileShowsIt) {
    // Three differences: the rate, a parity that was not read back, and the third offset at -1
    // tenths. That offset is shown as -0.1, with channels counted from 1.
    Profile back = Full();
    back.baud = 9600;
    back.parity.reset();
    back.offsets[2] = -1;
    std::vector<std::string> lines;
    for (const auto& d : profile::ProfileDiff::Compare(Full(), back))
        lines.push_back(profile::ProfileDiff::Describe(d).toStdString());
    EXPECT_EQ(lines, (std::vector<std::string>{"baud: 应为 19200, 读回 9600", "parity: 应为 EVEN, 未能读回",
                                               "offsets 通道3: 应为 0, 读回 -0.1"}));
    // Only stop bits are set in partial, and they match, so the differing rate, parity and offset
    // in back are ignored.
    Profile partial;
    partial.stopBits = 2;
    EXPECT_TRUE(profile::ProfileDiff::Compare(partial, back).empty()) << "what the profile leaves out is not compared";
}

}  // namespace
