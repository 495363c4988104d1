#pragma once
// The folder whose proc/ and sys/ the host readers look at: "" for the running machine. Every
// reader of this layer takes the root it reads from; the system's own readers pass path(), which
// tests point at a fixture tree shaped like /proc and /sys.

#include <string>

class HostRoot {
public:
    static std::string path();
    static void set(std::string root);

    // Points path() at a fixture tree while it lives, and back at the previous root afterwards.
    class Scope {
    public:
        explicit Scope(std::string root);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::string previous_;
    };
};
