// Test entry for everything that touches Qt: an offscreen QApplication and a
// private settings folder per test process, so tests never share a file.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every test starts from an empty settings folder of its own, whether tests
// run one per process or all in one. A new folder rather than the old one
// emptied: QSettings keeps what it could not write in a process-wide cache by
// file name, and a later test must not read it back.
class FreshSettings : public ::testing::EmptyTestEventListener {
public:
    explicit FreshSettings(QString root) : root_(std::move(root)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        const QString dir = QStringLiteral("%1/%2").arg(root_).arg(++tests_);
        QDir().mkpath(dir);
        setenv("XDG_CONFIG_HOME", dir.toLocal8Bit().constData(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))).removeRecursively();
    }

private:
    QString root_;
    int tests_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kv27-console"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings(config.path()));
    return RUN_ALL_TESTS();
}
