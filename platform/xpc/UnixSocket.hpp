#pragma once
// Opening a stream connection to a Unix-domain socket by its path, shared by the channel and the
// launchd stand-in's control client.

#include <string>

// A connected descriptor (close-on-exec), or -1 when the path is empty, too long or nobody listens.
int connectUnixSocket(const std::string& path);
