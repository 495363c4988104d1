/*
 * Keeps one property list of user ids for each job label and answers whether a given user is in
 * it. A read checks the folder, then the file opened inside it, then that file's owner, mode and
 * size, and parses last. Both admits() and adding() build on read(), so a refused record looks
 * empty to them. Nothing here writes to disk: adding() hands its caller the new bytes.
 */
#include "platform/launchd/AdmittedUsers.hpp"

#include "platform/foundation/FolderDescriptor.hpp"
#include "platform/foundation/PathComponents.hpp"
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
    // The upper bound leaves out the highest uid_t, 4294967295 where it has 32 bits, because
    // (uid_t)-1 means "no user" to calls such as chown(). An unfit entry is skipped and the others
    // still count.
    for (const auto& v : *list)
        if (auto n = v.intValue(); n && *n >= 0 && *n < static_cast<std::int64_t>(static_cast<uid_t>(-1)))
            users.push_back(static_cast<uid_t>(*n));
    return users;
}
} // namespace

std::string AdmittedUsers::path(const std::string& label) {
    return JobDescription::launchDaemonsFolder() + "/" + label + ".users";
}

std::vector<uid_t> AdmittedUsers::read(const std::string& label, std::string* refusal) {
    // Must come before path(), which joins the label unchecked: "a/b" would name another folder.
    if (!JobDescription::isPlainName(label)) return {};
    const std::string where = path(label);
    const auto refuse = [&](const std::string& why) {
        if (refusal) *refusal = why;
        return std::vector<uid_t>{};
    };
    FolderDescriptor folder;
    std::string folderRefused;
    // A folder another user may write lets the record be moved away or replaced under its name.
    if (auto ec = FolderDescriptor::openClosed(PathComponents::parentFolder(where), folder, &folderRefused)) {
        // Any other failure, such as a missing folder, counts as no record and leaves `refusal`
        // untouched.
        if (ec != std::errc::operation_not_permitted) return {};
        return refuse("the record " + where + " lies in " + folderRefused +
                      ", which others than root may change");
    }
    const std::string name = PathComponents::lastName(where);
    FileDescriptor fd;
    struct stat st {};
    if (auto ec = folder.openRegularFile(name, O_RDONLY, fd, st)) {
        if (ec == std::errc::no_such_file_or_directory) return {};
        return refuse("the record " + where + " is no regular file");
    }
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refuse("the record " + where + " may be changed by others than root");
    if (st.st_size > kMaxRecord) return refuse("the record " + where + " is too large");
    return parse(fd.read(static_cast<std::size_t>(st.st_size)));
}

bool AdmittedUsers::admits(const std::string& label, uid_t user, std::string* refusal) {
    // Answered before the record is read, so a missing or refused record cannot shut root out.
    if (user == 0) return true;
    const auto users = read(label, refusal);
    return std::find(users.begin(), users.end(), user) != users.end();
}

std::string AdmittedUsers::adding(const std::string& label, uid_t user) {
    auto users = read(label);
    if (std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
    // Makes the bytes independent of the order of admission: 1001 followed by 1000 is stored as
    // 1000, 1001.
    std::sort(users.begin(), users.end());
    PropertyList::Array list;
    for (uid_t u : users)
        list.emplace_back(static_cast<std::int64_t>(u));
    PropertyList record{PropertyList::Dictionary{}};
    record.set(kKey, PropertyList(std::move(list)));
    return record.serialize();
}
