#pragma once

// The transport in process on a real pseudo-terminal, with the console's side
// played by a LineClient.

#include "LineClient.h"
#include "PtyTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kStepMs = 50;
inline constexpr int kMaxSteps = 200;

struct TransportFixture : ::testing::Test {
    kv27::sim::ModuleConfig config;
    kv27::sim::TransportOptions options;
    std::unique_ptr<kv27::sim::VirtualModule> module;
    std::unique_ptr<kv27::sim::PtyTransport> transport;
    std::unique_ptr<LineClient> client;
    std::vector<std::chrono::steady_clock::time_point> replyTimes;

    void Open() {
        config.id = 0x0042;
        options.onReplyWritten = [this](auto t) { replyTimes.push_back(t); };
        module = std::make_unique<kv27::sim::VirtualModule>(config, kv27::sim::SteadyMs);
        std::string error;
        transport = kv27::sim::PtyTransport::Open(*module, options, error);
        ASSERT_TRUE(transport) << error;
        client = std::make_unique<LineClient>(transport->SlavePath());
        ASSERT_TRUE(client->IsOpen());
    }

    // Steps the transport until it has taken `frames` more frames off the line.
    void ServeFrames(std::uint64_t frames = 1) {
        const auto target = transport->FramesSeen() + frames;
        for (int i = 0; i < kMaxSteps && transport->FramesSeen() < target; ++i) transport->Step(kStepMs);
        ASSERT_EQ(transport->FramesSeen(), target);
    }
};
