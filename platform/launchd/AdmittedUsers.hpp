#pragma once
// The users a privileged tool serves besides root: each user whose request installed it. Code
// identity cannot be proven on this host, so the tool tells its clients apart by user. The
// installer records them root-owned beside the job description; a record anyone but root could
// have written counts as no record.

#include <string>
#include <sys/types.h>
#include <vector>

class AdmittedUsers {
public:
    // Where the record of a job's users lies (a host path).
    static std::string path(const std::string& label);
    // The users in the record; none when it is missing, is no regular file of root's that only
    // root may write, lies in a folder that others than root may change (or below one), is larger
    // than any record, or does not parse. A record refused for what it or its folders are is
    // told in `refusal`.
    static std::vector<uid_t> read(const std::string& label, std::string* refusal = nullptr);
    // Root, or a user in the record.
    static bool admits(const std::string& label, uid_t user, std::string* refusal = nullptr);
    // The record's bytes with the user added to those already in it.
    static std::string adding(const std::string& label, uid_t user);
};
