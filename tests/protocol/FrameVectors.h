#pragma once

// Reads the shared frame vectors: one line per frame, tab-separated
// "what", "frame text before the CRC", "frame with the CRC"; '#' starts a comment.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct FrameVector {
    std::string what;
    std::string text;
    std::string frame;
};

inline std::string FrameVectorsPath() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(KV27_FRAMES_TSV, ec)) return KV27_FRAMES_TSV;
    return KV27_FRAMES_TSV_COPY;
}

inline std::vector<FrameVector> LoadFrameVectors() {
    std::vector<FrameVector> rows;
    std::ifstream in(FrameVectorsPath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto t1 = line.find('\t');
        const auto t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;
        rows.push_back({line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)});
    }
    return rows;
}
