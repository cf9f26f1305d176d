// Test entry for everything that touches Qt: an offscreen QApplication and a
// private settings folder per test process, so tests never share a file.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every test starts from an empty settings folder, whether tests run one per
// process (ctest) or all in one.
class FreshSettings : public ::testing::EmptyTestEventListener {
public:
    explicit FreshSettings(QString root) : root_(std::move(root)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        QDir(root_).removeRecursively();
        QDir().mkpath(root_);
    }

private:
    QString root_;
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
