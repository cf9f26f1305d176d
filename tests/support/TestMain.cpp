// Test entry for everything that touches Qt: an offscreen QApplication and a
// private home and settings folder per test, so tests never share a file and
// never touch the user's own (a trend's log lands in the documents folder),
// whether ctest runs them or a developer calls the program by hand.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

// Every test starts from an empty settings folder of its own, whether tests
// run one per process or all in one. A new folder rather than the old one
// emptied: QSettings keeps what it could not write in a process-wide cache by
// file name, and a later test must not read it back.
class FreshSettings : public ::testing::EmptyTestEventListener {
public:
    explicit FreshSettings(QString root) : root_(std::move(root)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        home_ = QStringLiteral("%1/%2").arg(root_).arg(++tests_);
        Home(home_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { QDir(home_).removeRecursively(); }

    // HOME and the XDG folders under `home`, made.
    static void Home(const QString& home) {
        setenv("HOME", home.toLocal8Bit().constData(), 1);
        for (const auto& [variable, folder] : kFolders) {
            const QString path = home + QLatin1String(folder);
            QDir().mkpath(path);
            setenv(variable, path.toLocal8Bit().constData(), 1);
        }
    }

private:
    static constexpr std::pair<const char*, const char*> kFolders[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                                       {"XDG_DATA_HOME", "/.local/share"},
                                                                       {"XDG_STATE_HOME", "/.local/state"},
                                                                       {"XDG_CACHE_HOME", "/.cache"}};
    QString root_;
    QString home_;
    int tests_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    FreshSettings::Home(config.path() + QStringLiteral("/0"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kv27-console"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings(config.path()));
    return RUN_ALL_TESTS();
}
