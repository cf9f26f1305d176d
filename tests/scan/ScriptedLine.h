#pragma once

#include "FakeSerialLibrary.h"
#include "platform/ManualTime.h"

#include <algorithm>
#include <map>
#include <vector>

// A line library under the manual clock: each station's answer is scripted
// as pieces that arrive a number of milliseconds after its request was
// written. Pieces due by the same time come out of one read together, as a
// driver would hand them over.
class ScriptedLine : public FakeSerialLibrary {
public:
    struct Piece {
        int afterMs;
        Bytes bytes;
    };

    bool echo = false;                          // an adapter that hands back every request it sends
    std::map<int, std::vector<Piece>> answers;  // by station address
    std::vector<Piece> noise;                   // after the first request, once
    // Requests a station does not hear, from its first: sent while another
    // station's reply was on the pair, they reached it garbled.
    std::map<int, int> deaf;
    std::vector<std::pair<platform::Tick, Bytes>> written;

    int sio_write(int port, const char* buf, int len) override {
        const int n = FakeSerialLibrary::sio_write(port, buf, len);
        if (n <= 0) return n;
        const Bytes frame(buf, buf + len);
        const platform::Tick now = platform::ManualTime::now();
        written.emplace_back(now, frame);
        if (echo) Due(now, frame);
        if (written.size() == 1)
            for (const Piece& p : noise) Due(now + static_cast<platform::Tick>(p.afterMs), p.bytes);
        if (int& missed = deaf[frame.at(0)]; missed > 0) {
            --missed;
            return n;
        }
        if (auto it = answers.find(frame.at(0)); it != answers.end())
            for (const Piece& p : it->second) Due(now + static_cast<platform::Tick>(p.afterMs), p.bytes);
        return n;
    }

    int sio_read(int port, char* buf, int len) override {
        const platform::Tick now = platform::ManualTime::now();
        std::stable_sort(pending_.begin(), pending_.end(), [](auto& a, auto& b) { return a.first < b.first; });
        Bytes due;
        while (!pending_.empty() && pending_.front().first <= now) {
            due.insert(due.end(), pending_.front().second.begin(), pending_.front().second.end());
            pending_.erase(pending_.begin());
        }
        if (!due.empty()) Push(port, due);
        return FakeSerialLibrary::sio_read(port, buf, len);
    }

    // Requests written for one station.
    int RequestsTo(int address) const {
        return static_cast<int>(
            std::count_if(written.begin(), written.end(), [&](const auto& w) { return w.second.at(0) == address; }));
    }

private:
    void Due(platform::Tick at, const Bytes& bytes) { pending_.emplace_back(at, bytes); }
    std::vector<std::pair<platform::Tick, Bytes>> pending_;
};
