#pragma once
// Reads a named section out of an ELF executable without running it: where the installation kit
// finds the bundle information and launchd job that a tool carries inside itself.

#include <optional>
#include <string>

class EmbeddedSection {
public:
    enum class Status { Found, NoFile, NotExecutable, NoSection };
    struct Result {
        Status status = Status::NoFile;
        std::string bytes;
    };
    // Every offset and size in the file is checked against the file before it is used.
    static Result read(const std::string& path, const std::string& sectionName);
    static Result readBytes(const std::string& file, const std::string& sectionName);
};
