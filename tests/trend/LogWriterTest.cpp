// The log file: every line readable by another process as soon as it is
// written, synced to disk no later than a second after it came; a write or a
// sync that fails ends the log with a reason and the file at a line's end.
#include "QtPrinters.h"
#include "platform/ManualTime.h"
#include "trend/LogWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

namespace {

using platform::ManualTime;

#ifndef Q_OS_WIN
// Files of this process may not grow past `bytes` while it lives: a write
// that crosses the limit is cut short, the next one fails (EFBIG), as on a
// full disk. SIGXFSZ is ignored meanwhile, so the limit does not kill the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit before_{};
    void (*handler_)(int) = SIG_DFL;
    bool ok_ = false;
};
#endif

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
    int failSyncFrom = 0;  // this sync and every later one fails with EIO; 0: none does
    trend::LogWriter log{platform::GetTickCount, [this](QFile&) {
                             if (++syncs >= failSyncFrom && failSyncFrom > 0) {
                                 errno = EIO;
                                 return false;
                             }
                             return true;
                         }};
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

TEST_F(LogWriterTest, AWriteCutShortOrRefusedLeavesOnlyWholeLinesAndEndsTheLog) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the file size limit is POSIX";
#else
    // The limit lets through nothing, part of the line, or all of it but its end.
    struct Case {
        const char* name;
        int roomBytes;
    } cases[] = {{"refused", 0}, {"cut short", 3}, {"all but the line break", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trend::LogWriter writer{platform::GetTickCount, [](QFile&) { return true; }};
        std::vector<QString> broken;
        QObject::connect(&writer, &trend::LogWriter::Broken, [&broken](const QString& why) { broken.push_back(why); });
        QString error;
        ASSERT_TRUE(writer.Open(dir.path(), QStringLiteral("%1.csv").arg(c.roomBytes), "head", error));
        ASSERT_TRUE(writer.Append("l1"));
        const QString path = writer.Path();
        {
            FileSizeLimit limit(QFile(path).size() + c.roomBytes);
            ASSERT_TRUE(limit.ok());
            EXPECT_FALSE(writer.Append("12345678"));
        }
        EXPECT_EQ(ReadBack(path), "head\nl1\n") << "the file ends with its last whole line";
        EXPECT_TRUE(writer.ErrorString().contains(QDir::toNativeSeparators(path)))
            << writer.ErrorString().toStdString();
        EXPECT_TRUE(writer.ErrorString().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << writer.ErrorString().toStdString();
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_FALSE(writer.Append("l3")) << "a log with a hole in it would lie";
        EXPECT_EQ(ReadBack(path), "head\nl1\n");
        EXPECT_FALSE(writer.Close());
        EXPECT_TRUE(broken.empty()) << "Append reported it";
    }
#endif
}

TEST_F(LogWriterTest, AHeaderThatCannotBeWrittenLeavesNoFile) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the file size limit is POSIX";
#else
    QString error;
    {
        FileSizeLimit limit(2);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(log.Open(dir.path(), "a.csv", "head", error));
    }
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("a.csv")));
    EXPECT_FALSE(log.Append("line"));
    // The next run starts afresh.
    EXPECT_TRUE(log.Open(dir.path(), "a.csv", "head", error)) << error.toStdString();
    EXPECT_TRUE(log.ErrorString().isEmpty());
    EXPECT_EQ(log.Path(), dir.filePath("a.csv"));
#endif
}

TEST_F(LogWriterTest, ASyncThatFailsEndsTheLogAndSaysWhyOnce) {
    // Where the failing sync is made: opening, a line a second after the last
    // sync, the timer a second after a line, closing. Only the timer has no
    // call to return the failure to, so it alone announces it.
    enum class At { Open, Append, Timer, Close };
    struct Case {
        const char* name;
        At at;
    } cases[] = {{"open", At::Open}, {"append", At::Append}, {"timer", At::Timer}, {"close", At::Close}};
    const QString eio = QString::fromLocal8Bit(std::strerror(EIO));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        syncs = 0;
        failSyncFrom = c.at == At::Open ? 1 : 2;
        std::vector<QString> broken;
        QObject listener;  // the connection ends with this case
        QObject::connect(&log, &trend::LogWriter::Broken, &listener,
                         [&broken](const QString& why) { broken.push_back(why); });
        QString error;
        const bool opened = log.Open(dir.path(), QStringLiteral("%1.csv").arg(c.name), "head", error);
        const QString path = dir.filePath(QStringLiteral("%1.csv").arg(c.name));
        if (c.at == At::Open) {
            EXPECT_FALSE(opened);
            EXPECT_TRUE(error.contains(eio)) << error.toStdString();
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        ASSERT_TRUE(opened) << error.toStdString();
        bool appended = true;
        bool closed = true;
        switch (c.at) {
            case At::Append:
                ManualTime::advance(trend::LogWriter::kSyncMs);
                appended = log.Append("l1");
                break;
            case At::Timer:
                ManualTime::advance(300);
                appended = log.Append("l1");
                ManualTime::advance(trend::LogWriter::kSyncMs);
                break;
            case At::Close:
                appended = log.Append("l1");
                closed = log.Close();
                break;
            case At::Open: break;
        }
        EXPECT_EQ(appended, c.at != At::Append);
        EXPECT_EQ(closed, c.at != At::Close);
        EXPECT_EQ(broken.size(), c.at == At::Timer ? 1u : 0u);
        if (!broken.empty()) {
            EXPECT_EQ(broken.front(), log.ErrorString());
        }
        EXPECT_TRUE(log.ErrorString().contains(eio)) << log.ErrorString().toStdString();
        EXPECT_TRUE(log.ErrorString().contains(QDir::toNativeSeparators(path))) << log.ErrorString().toStdString();
        EXPECT_FALSE(log.Append("l2")) << "nothing more goes into a log that failed";
        EXPECT_EQ(ReadBack(path), "head\nl1\n");
        const int syncsAfter = syncs;
        ManualTime::advance(5000);
        EXPECT_EQ(syncs, syncsAfter) << "no sync is tried again";
        EXPECT_EQ(broken.size(), c.at == At::Timer ? 1u : 0u);
        log.Close();
    }
}

}  // namespace
