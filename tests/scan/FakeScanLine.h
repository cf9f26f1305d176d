#pragma once

#include "platform/ManualTime.h"
#include "scan/ScanLine.h"

#include <algorithm>
#include <map>
#include <vector>

// A line under the manual clock: each station's answer is scripted as pieces
// that arrive a number of milliseconds after its request was written. Pieces
// due by the same time come out of one read together, as a driver would hand
// them over.
class FakeScanLine : public scan::ScanLine {
public:
    struct Piece {
        int afterMs;
        Bytes bytes;
    };

    scan::LineFormat format{9600, 10};
    bool open = true;
    bool echo = false;                          // an adapter that hands back every request it sends
    std::map<int, std::vector<Piece>> answers;  // by station address
    std::vector<Piece> noise;                   // after the first request, once
    std::vector<std::pair<platform::Tick, Bytes>> written;
    int begins = 0;
    int ends = 0;

    void Begin() override { ++begins; }
    void End() override { ++ends; }
    bool Open() const override { return open; }
    scan::LineFormat Format() const override { return format; }

    bool Write(const Bytes& frame) override {
        if (!open) return false;
        const platform::Tick now = platform::ManualTime::now();
        written.emplace_back(now, frame);
        if (echo) Due(now, frame);
        if (written.size() == 1)
            for (const Piece& p : noise) Due(now + static_cast<platform::Tick>(p.afterMs), p.bytes);
        if (auto it = answers.find(frame.at(0)); it != answers.end())
            for (const Piece& p : it->second) Due(now + static_cast<platform::Tick>(p.afterMs), p.bytes);
        return true;
    }

    scan::LineRead Read() override {
        scan::LineRead r;
        r.at = platform::ManualTime::now();
        r.lost = !open;
        std::stable_sort(pending_.begin(), pending_.end(), [](auto& a, auto& b) { return a.first < b.first; });
        while (!pending_.empty() && pending_.front().first <= r.at) {
            r.bytes.insert(r.bytes.end(), pending_.front().second.begin(), pending_.front().second.end());
            pending_.erase(pending_.begin());
        }
        return r;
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
