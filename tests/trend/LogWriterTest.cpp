// The log file: every line readable by another process as soon as it is
// written, synced to disk no later than a second after it came.
#include "platform/ManualTime.h"
#include "trend/LogWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::ManualTime;

class LogWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ManualTime::enable(5000); }
    void TearDown() override { ManualTime::disable(); }

    QString ReadBack(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<unreadable>");
    }

    QTemporaryDir dir;
    int syncs = 0;
    trend::LogWriter log{platform::GetTickCount, [this](QFile&) { return ++syncs, true; }};
};

TEST_F(LogWriterTest, EachLineIsInTheFileAtOnceAndSyncedWithinASecond) {
    QString error;
    ASSERT_TRUE(log.Open(dir.filePath("new/logs"), "a.csv", "head", error)) << error.toStdString();
    EXPECT_EQ(syncs, 1) << "the header is on disk before the first poll";
    EXPECT_EQ(ReadBack(log.Path()), "head\n");

    // At one line every 300 ms, each line is readable at once, and no line
    // waits for its sync longer than a second.
    struct Step {
        int advanceMs;
        const char* line;
        int syncsAfter;
    } steps[] = {{300, "l1", 1}, {300, "l2", 1}, {300, "l3", 1}, {300, "l4", 2}, {300, "l5", 2}};
    QString expected = "head\n";
    for (const Step& s : steps) {
        ManualTime::advance(static_cast<std::uint32_t>(s.advanceMs));
        ASSERT_TRUE(log.Append(s.line));
        expected += QString::fromLatin1(s.line) + '\n';
        EXPECT_EQ(ReadBack(log.Path()), expected) << s.line;
        EXPECT_EQ(syncs, s.syncsAfter) << s.line;
    }
    // The sync at 6000 took l1 to l3; l4 and l5 are taken a second after it.
    ManualTime::advance(499);
    EXPECT_EQ(syncs, 2);
    ManualTime::advance(1);
    EXPECT_EQ(syncs, 3);
    ManualTime::advance(5000);
    EXPECT_EQ(syncs, 3) << "nothing new, no sync";
    log.Close();
    EXPECT_EQ(syncs, 3) << "nothing left to sync at close";
}

TEST_F(LogWriterTest, AnEarlierLogIsNeverOverwritten) {
    QFile old(dir.filePath("a.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier run\n");
    old.close();
    QString error;
    ASSERT_TRUE(log.Open(dir.path(), "a.csv", "head", error));
    EXPECT_EQ(log.Path(), dir.filePath("a-2.csv"));
    EXPECT_EQ(ReadBack(dir.filePath("a.csv")), "earlier run\n");
}

TEST_F(LogWriterTest, AFolderThatCannotBeMadeIsAnErrorNotACrash) {
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(log.Open(dir.filePath("file/sub"), "a.csv", "head", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(log.Append("line"));
}

}  // namespace
