// Test entry for everything that touches Qt: an offscreen QApplication and a
// private settings folder per test process, so tests never share a file.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kv27-console"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
