// The step sequencer under the manual clock, on the scripted line library: a
// read, a rate write the line follows, a last read; a failure at each step,
// a reply that cannot be, a line that cannot follow, the port closed between
// steps, a stop. Each run is finished exactly once.
#include "LineFrames.h"
#include "ScriptedModule.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "line/Sequence.h"
#include "platform/ManualTime.h"
#include "serial/cComm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using How = line::SequenceEnd::How;
using platform::ManualTime;
using namespace linetest;

constexpr int kPort = 1;
// Write the module's rate: position 6 (19200 bit/s), and its answer (the echo).
const Bytes kWriteBaud = Hex("01 06 00 03 00 06 F9 C8");

struct Fixture {
    ScriptedModule lib;
    line::Line link{lib};
    line::Sequence sequence{link};
    std::vector<line::SequenceEnd> ends;
    std::vector<std::uint32_t> followedAt;

    Fixture() {
        link.Open(kPort, 9600, 0, 0);
        QObject::connect(&sequence, &line::Sequence::Finished,
                         [this](const line::SequenceEnd& end) { ends.push_back(end); });
        QObject::connect(&sequence, &line::Sequence::Followed,
                         [this](std::uint32_t baud, int, int) { followedAt.push_back(baud); });
    }
    // Read T1, write 19200 (followed), read the ID of station 2.
    std::vector<line::Step> Steps(std::function<bool(const Bytes&)> take = {}) {
        std::vector<line::Step> steps(3);
        steps[0].request.frame = kReadT1;
        steps[0].take = std::move(take);
        steps[1].request.frame = kWriteBaud;
        steps[1].follows.baud = 19200;
        steps[2].request.frame = kReadId2;
        return steps;
    }
};

// The run finished exactly once, where and how expected, after `written` frames.
void ExpectEnd(Fixture& f, How how, std::size_t atStep, line::Outcome last, std::size_t written) {
    ASSERT_EQ(f.ends.size(), 1u) << "finished exactly once";
    EXPECT_EQ(f.ends[0].how, how);
    EXPECT_EQ(f.ends[0].step, atStep);
    EXPECT_EQ(Name(f.ends[0].last.outcome), Name(last));
    EXPECT_EQ(f.lib.Written(kPort).size(), written);
}

class SequenceTest : public ::testing::Test {
protected:
    SequenceTest() { ManualTime::enable(1000); }
    ~SequenceTest() override { ManualTime::disable(); }
};

TEST_F(SequenceTest, StopsAtTheFirstFailureAndFollowsTheLineOnlyOnceAWriteIsAnswered) {
    struct Case {
        const char* how;
        std::vector<std::optional<Bytes>> replies;  // one per frame written; none: silence
        How end;
        std::size_t atStep;
        line::Outcome last;
        std::size_t written;      // frames that went out
        std::uint32_t baudAfter;  // the port's rate at the end
    };
    const Case cases[] = {
        {"every step answered", {kT1Reply, kWriteBaud, kId2Reply}, How::Done, 3, line::Outcome::Answered, 3, 19200},
        {"the first read silent", {std::nullopt}, How::Failed, 0, line::Outcome::NoAnswer, 1, 9600},
        {"the first read refused", {kException}, How::Failed, 0, line::Outcome::Exception, 1, 9600},
        {"the write silent: not followed", {kT1Reply, std::nullopt}, How::Failed, 1, line::Outcome::NoAnswer, 2, 9600},
        {"the write refused: not followed",
         {kT1Reply, Hex("01 86 03 02 61")},
         How::Failed,
         1,
         line::Outcome::Exception,
         2,
         9600},
        {"the last read garbled",
         {kT1Reply, kWriteBaud, Hex("02 03 02 00 09 3C 43")},
         How::Failed,
         2,
         line::Outcome::Garbled,
         3,
         19200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Fixture f;
        f.lib.replies.assign(c.replies.begin(), c.replies.end());
        ASSERT_TRUE(f.sequence.Start(f.Steps()));
        EXPECT_FALSE(f.sequence.Start(f.Steps())) << "one run at a time";
        ManualTime::advance(5000);
        ASSERT_NO_FATAL_FAILURE(ExpectEnd(f, c.end, c.atStep, c.last, c.written));
        EXPECT_EQ(f.link.Port().Baudrate(), static_cast<std::int32_t>(c.baudAfter));
        EXPECT_EQ(f.followedAt.size(), c.baudAfter == 19200 ? 1u : 0u);
        EXPECT_FALSE(f.sequence.Running());
    }
}

TEST_F(SequenceTest, EndsWithoutSendingMoreWhenAStepCannotBeTakenOrTheLineCannotFollow) {
    struct Case {
        const char* how;
        std::function<void(Fixture&, std::vector<line::Step>&)> arrange;
        How end;
        std::size_t atStep;
        line::Outcome last;
        std::size_t written;
    };
    const Case cases[] = {
        {"a reply the module cannot have",
         [](Fixture&, std::vector<line::Step>& s) { s[0].take = [](const Bytes&) { return false; }; }, How::Unreadable,
         0, line::Outcome::Answered, 1},
        {"the port will not open at the new rate",
         [](Fixture& f, std::vector<line::Step>&) {
             f.sequence.SetFollower([](const line::LineChange&) { return false; });
         },
         How::NotFollowed, 1, line::Outcome::Answered, 2},
        {"the port closed between steps",
         [](Fixture& f, std::vector<line::Step>& s) { s[0].ended = [&f](const line::Result&) { f.link.Close(); }; },
         How::Failed, 1, line::Outcome::NotSent, 1},
        {"stopped after the first step",
         [](Fixture& f, std::vector<line::Step>& s) { s[0].ended = [&f](const line::Result&) { f.sequence.Stop(); }; },
         How::Stopped, 1, line::Outcome::Answered, 1},
        {"a step that goes on past its silence",
         [](Fixture& f, std::vector<line::Step>& s) {
             f.lib.replies = {std::nullopt, kWriteBaud, kId2Reply};
             s[0].goesOn = true;
         },
         How::Done, 3, line::Outcome::Answered, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Fixture f;
        f.lib.replies = {kT1Reply, kWriteBaud, kId2Reply};
        std::vector<line::Step> steps = f.Steps();
        c.arrange(f, steps);
        ASSERT_TRUE(f.sequence.Start(std::move(steps)));
        ManualTime::advance(5000);
        ASSERT_NO_FATAL_FAILURE(ExpectEnd(f, c.end, c.atStep, c.last, c.written));
    }
}

// A step that a reply decides on: appended by the step's take, it goes out
// after the steps already planned (and after the line followed); one with a
// pause waits for it, and a stop in the pause ends the run there.
TEST_F(SequenceTest, StepsAppendedFromWhatWasHeardGoOutInTurnAfterTheirPause) {
    struct Case {
        const char* how;
        int afterMs;
        int thenMs;  // the clock moves on this long once the planned steps are done
        bool stop;   // then stopped
        std::optional<How> end;
        std::size_t written;
    };
    const Case cases[] = {
        {"no pause", 0, 0, false, How::Done, 4},
        {"still in its pause", 5000, 1000, false, std::nullopt, 3},
        {"after its pause", 5000, 8000, false, How::Done, 4},
        {"stopped in its pause", 5000, 1000, true, How::Stopped, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Fixture f;
        f.lib.replies = {kT1Reply, kWriteBaud, kId2Reply, kT1Reply};
        std::vector<line::Step> steps = f.Steps();
        steps[1].take = [&f, &c](const Bytes&) {
            line::Step more;
            more.request.frame = kReadT1;
            more.afterMs = c.afterMs;
            f.sequence.Append(std::move(more));
            return true;
        };
        ASSERT_TRUE(f.sequence.Start(std::move(steps)));
        ManualTime::advance(2000);
        ManualTime::advance(c.thenMs);
        if (c.stop) f.sequence.Stop();
        ManualTime::advance(c.stop ? 5000 : 1000);
        const std::vector<Bytes> written = f.lib.Written(kPort);
        ASSERT_EQ(written.size(), c.written);
        EXPECT_EQ(written[2], kReadId2) << "the planned step goes first";
        if (written.size() > 3) {
            EXPECT_EQ(written[3], kReadT1);
        }
        EXPECT_EQ(f.followedAt.size(), 1u);
        if (!c.end) {
            EXPECT_TRUE(f.ends.empty());
            EXPECT_TRUE(f.sequence.Running());
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectEnd(f, *c.end, c.written, line::Outcome::Answered, c.written));
    }
}

TEST_F(SequenceTest, TheBlockingRunAndALeasedSequenceEndAsTheLineSays) {
    {
        Fixture f;
        f.link.Close();
        EXPECT_FALSE(f.sequence.Start(f.Steps())) << "nothing goes out on a closed line";
        const line::SequenceEnd end = f.sequence.Run(f.Steps());
        EXPECT_EQ(end.how, How::Failed);
        EXPECT_EQ(Name(end.last.outcome), "NotSent");
        EXPECT_TRUE(f.ends.empty());
    }
    {
        // A borrower's steps go out on its lease; a borrower cannot move the line.
        Fixture f;
        f.lib.replies = {kT1Reply, kWriteBaud};
        std::unique_ptr<line::Lease> lease = f.link.Borrow();
        line::Sequence leased(*lease);
        std::optional<line::SequenceEnd> end;
        QObject::connect(&leased, &line::Sequence::Finished, [&](const line::SequenceEnd& e) { end = e; });
        ASSERT_TRUE(leased.Start(f.Steps()));
        ManualTime::advance(5000);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->how, How::NotFollowed);
        EXPECT_EQ(end->step, 1u);
        EXPECT_EQ(f.link.Port().Baudrate(), 9600);
    }
}

}  // namespace
