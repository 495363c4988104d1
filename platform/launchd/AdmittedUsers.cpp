#include "platform/launchd/AdmittedUsers.hpp"

#include "platform/foundation/FolderDescriptor.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/launchd/JobDescription.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* kKey = "AdmittedUsers";
// Far above what a machine's users take, far below what could cost the tool memory.
constexpr off_t kMaxRecord = 64 * 1024;

std::vector<uid_t> parse(const std::string& bytes) {
    std::vector<uid_t> users;
    auto plist = PropertyList::parse(bytes);
    const auto* list = plist ? plist->array(kKey) : nullptr;
    if (!list) return users;
    for (const auto& v : *list)
        if (auto n = v.intValue(); n && *n >= 0 && *n < static_cast<std::int64_t>(static_cast<uid_t>(-1)))
            users.push_back(static_cast<uid_t>(*n));
    return users;
}
} // namespace

std::string AdmittedUsers::path(const std::string& label) {
    return JobDescription::launchDaemonsFolder() + "/" + label + ".users";
}

std::vector<uid_t> AdmittedUsers::read(const std::string& label) {
    if (!JobDescription::isPlainName(label)) return {};
    FolderDescriptor folder;
    std::string name;
    FileDescriptor fd;
    if (FolderDescriptor::openParent(path(label), folder, name) ||
        folder.openFile(name, O_RDONLY | O_NONBLOCK, fd))
        return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_size > kMaxRecord)
        return {};
    return parse(fd.read(static_cast<std::size_t>(st.st_size)));
}

bool AdmittedUsers::admits(const std::string& label, uid_t user) {
    if (user == 0) return true;
    const auto users = read(label);
    return std::find(users.begin(), users.end(), user) != users.end();
}

std::string AdmittedUsers::adding(const std::string& label, uid_t user) {
    auto users = read(label);
    if (std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
    std::sort(users.begin(), users.end());
    PropertyList::Array list;
    for (uid_t u : users)
        list.emplace_back(static_cast<std::int64_t>(u));
    PropertyList record{PropertyList::Dictionary{}};
    record.set(kKey, PropertyList(std::move(list)));
    return record.serialize();
}
