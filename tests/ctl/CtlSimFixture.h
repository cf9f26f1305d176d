#pragma once

// The simulator on its pseudo-terminal for tests that run kv27-ctl against it.
#include "SimProcess.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CtlSim : public ::testing::Test {
protected:
    void StartSim(const std::vector<std::string>& args) {
        ASSERT_TRUE(sim_.Start(KV27_SIM_PATH, args));
        device_ = QString::fromStdString(sim_.Device());
    }
    QStringList On(QStringList args) const { return args << QStringLiteral("--port") << device_; }

    SimProcess sim_;
    QString device_;
};
