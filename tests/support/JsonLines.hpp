#pragma once
// Reading a file of JSON lines, such as the usage-event file, in tests. Events are written from
// other threads, so the waiting form reads again until the expected number of lines is there.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

inline std::vector<nlohmann::json> readJsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Reads until at least `count` lines are there or about two seconds have passed.
inline std::vector<nlohmann::json> waitForJsonLines(const std::filesystem::path& file, std::size_t count) {
    std::vector<nlohmann::json> lines = readJsonLines(file);
    for (int i = 0; i < 400 && lines.size() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lines = readJsonLines(file);
    }
    return lines;
}
