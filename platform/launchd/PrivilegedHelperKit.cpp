/*
 * Checks a helper tool, decides whether it needs installing, and puts it in place with its job
 * description and its list of admitted users. install() runs in the calling program: it checks the
 * bundled tool, returns early if the installed state already matches, and otherwise calls
 * installAsRoot() directly or has pkexec run HelperInstaller, which calls the same function in its
 * own process. installAsRoot() reads the tool afresh and writes exactly the bytes it checked.
 * Errors from that other process come back as an exit status, which fromInstallerStatus() turns
 * into a kind again.
 */
#include "platform/launchd/PrivilegedHelperKit.hpp"

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/launchd/AdmittedUsers.hpp"
#include "platform/launchd/EmbeddedSection.hpp"
#include "platform/launchd/JobDescription.hpp"
#include "platform/launchd/Launchd.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::int64_t PrivilegedHelperError::code() const {
    switch (kind) {
    case Kind::bundledHelperNotFound:
        return 1000;
    case Kind::bundledHelperNotSigned:
        return 1001;
    case Kind::codeObjectFailed:
        return 1002;
    case Kind::signingInformationFailed:
        return 1003;
    case Kind::blessFailed:
        return 1010;
    case Kind::authorizationDenied:
        return 1020;
    case Kind::authorizationCanceled:
        return 1021;
    case Kind::interactionNotAllowed:
        return 1022;
    case Kind::authorizationFailed:
        return 1023;
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is left without a code.
    return 1023;
}

namespace {
using Kind = PrivilegedHelperError::Kind;

// Leaves the status empty; an authorizationFailed that carries one is built with braces instead.
PrivilegedHelperError failure(Kind kind, std::string underlying = {}) {
    return {kind, std::move(underlying), {}};
}

// O_NOFOLLOW makes the open fail when the last path component is a symbolic link. A read error
// gives nothing rather than the part read so far, while an empty file gives an empty string, which
// still counts as read.
std::optional<std::string> readFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return std::nullopt;
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Returns the raw 32-byte digest, not hex text; it serves only for comparing two digests.
std::string sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), len);
}

// The bytes of a tool that is a regular file and whose identifier is a plain name.
std::optional<std::string> readTool(const std::string& toolPath, const std::string& identifier) {
    // The identifier is checked first because callers build paths from it. stat() follows a
    // symbolic link, but readFile() then refuses to open one, so a linked tool is not read either.
    struct stat st {};
    if (!JobDescription::isPlainName(identifier) || ::stat(toolPath.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return readFile(toolPath);
}

// Whether the tool installed under an identifier has the very bytes given.
bool installedToolIs(const std::string& bytes, const std::string& identifier) {
    auto installed = readFile(JobDescription::toolPath(identifier));
    return installed && sha256(*installed) == sha256(bytes);
}

// The tool's checks on bytes already read, so that what is checked is what gets installed.
std::optional<PrivilegedHelperError> checkBytes(const std::string& bytes, const std::string& identifier,
                                                JobDescription* job) {
    auto info = EmbeddedSection::readBytes(bytes, "__info_plist");
    auto launchd = EmbeddedSection::readBytes(bytes, "__launchd_plist");
    // Both sections must be there: one describes the tool, the other its job. This kind is code
    // 1001, which HelperInstaller reports as exit status 3.
    if (info.status != EmbeddedSection::Status::Found || launchd.status != EmbeddedSection::Status::Found)
        return failure(Kind::bundledHelperNotSigned);
    auto infoPlist = PropertyList::parse(info.bytes);
    auto jobPlist = PropertyList::parse(launchd.bytes);
    if (!infoPlist || !jobPlist || !infoPlist->dictionaryValue() || !jobPlist->dictionaryValue())
        return failure(Kind::codeObjectFailed);
    // The identifier has to match in both lists, so a tool cannot be installed under a name that
    // only one of them carries.
    if (infoPlist->string("CFBundleIdentifier") != identifier || jobPlist->string("Label") != identifier)
        return failure(Kind::signingInformationFailed);
    const auto* services = jobPlist->dictionary("MachServices");
    if (!services || services->empty()) return failure(Kind::signingInformationFailed);
    if (job) {
        job->label = identifier;
        // The program path is derived from the identifier and not taken from the embedded job, so
        // the job can only start the tool installed under that name.
        job->program = JobDescription::toolMacPath(identifier);
        job->machServices.clear();
        for (const auto& [name, on] : *services) {
            // Names are checked before their values, so a bad name fails the tool even if its
            // service is switched off. The job is then half filled, and callers must not use it
            // after an error.
            if (!JobDescription::isPlainName(name)) return failure(Kind::signingInformationFailed);
            // A service counts only when its value is true: with A true and B false, the job lists
            // A alone. A value that is not a boolean is treated as false.
            if (on.boolValue().value_or(false)) job->machServices.push_back(name);
        }
    }
    return std::nullopt;
}

// Makes each parent in turn, as mkdir() creates one level only. For "/a/b" the loop stops at i = 2
// to make "/a" and at i = 4 to make "/a/b"; starting at 1 skips the leading slash. A name that
// already exists is accepted.
bool makeFolder(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string at = path.substr(0, i);
            if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// Writes a file root-owned with the mode given, replacing what is there only once it is
// complete on disk.
bool writeRootFile(const std::string& path, const std::string& bytes, mode_t mode, std::string& error) {
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and swaps the file in one step. A leftover from an interrupted run is removed first,
    // since O_EXCL would otherwise fail on it.
    const std::string tmp = path + ".installing";
    ::unlink(tmp.c_str());
    // Mode 0600 keeps the unfinished file closed to other users until its final mode is set below.
    FileDescriptor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        error = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    // write() may take fewer bytes than asked, so the loop goes on from the offset reached.
    std::size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + tmp + ": " + std::strerror(errno);
            fd.reset();
            ::unlink(tmp.c_str());
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    // Contents and ownership must be settled before the rename makes the file visible under its
    // real name; the fsync() keeps a system crash from leaving that name on incomplete data.
    bool ok = ::fchown(fd.get(), 0, 0) == 0 && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
    if (!ok) error = "cannot secure " + tmp + ": " + std::strerror(errno);
    fd.reset();
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot install " + path + ": " + std::strerror(errno);
        ok = false;
    }
    // On failure only the temporary file goes; whatever was installed at the path before stays as
    // it was.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

// Builds the job text by the same route as installAsRoot(), so that isCurrent() compares like with
// like. Empty when the tool fails its checks.
std::string expectedJob(const std::string& bytes, const std::string& identifier) {
    JobDescription job;
    if (checkBytes(bytes, identifier, &job)) return {};
    return job.propertyList().serialize();
}

// All three must hold: same tool bytes, same job description, and a job that launchd reports as
// loaded. If launchd gives no status, the tool counts as not current and is installed again.
bool isCurrent(const std::string& bundled, const std::string& identifier) {
    if (!installedToolIs(bundled, identifier)) return false;
    auto plist = PropertyList::read(JobDescription::jobPath(identifier));
    if (!plist || plist->serialize() != expectedJob(bundled, identifier)) return false;
    auto status = Launchd::jobStatus(identifier);
    return status && status->loaded;
}

// An unset variable or an unlisted answer gives nothing, and the installation goes on as usual.
// install() asks only after finding that there is work to do.
std::optional<PrivilegedHelperError> authorizationSeam() {
    const char* answer = std::getenv("TIDVEL_TEST_AUTHORIZATION");
    if (!answer) return std::nullopt;
    std::string a = answer;
    if (a == "cancel") return failure(Kind::authorizationCanceled);
    if (a == "deny") return failure(Kind::authorizationDenied);
    if (a == "no-interaction") return failure(Kind::interactionNotAllowed);
    if (a == "fail") return PrivilegedHelperError{Kind::authorizationFailed, {}, -60008};
    return std::nullopt;
}

// The installer's exit statuses, as installer and kit agree on them.
std::optional<PrivilegedHelperError> fromInstallerStatus(int status) {
    // Statuses 2 to 5 mirror the switch at the end of HelperInstaller's main(), and both must
    // change together. A missing tool, for example, is code 1000 there, leaves as status 2 and
    // becomes bundledHelperNotFound here. Its status 6 falls to the default.
    switch (status) {
    case 0:
        return std::nullopt;
    case 2:
        return failure(Kind::bundledHelperNotFound);
    case 3:
        return failure(Kind::bundledHelperNotSigned);
    case 4:
        return failure(Kind::codeObjectFailed);
    case 5:
        return failure(Kind::signingInformationFailed);
    // pkexec: the user dismissed the prompt, or was not authorised.
    case 126:
        return failure(Kind::authorizationCanceled);
    case 127:
        return failure(Kind::authorizationDenied);
    default:
        return failure(Kind::blessFailed, "the installer ended with status " + std::to_string(status));
    }
}

std::optional<PrivilegedHelperError> installWithPkexec(const std::string& toolPath,
                                                       const std::string& identifier) {
    char self[PATH_MAX];
    // readlink() adds no terminating null, so the path is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return failure(Kind::blessFailed, "cannot find the installer");
    const std::string installer =
        PathComponents::parentFolder(std::string(self, static_cast<std::size_t>(n))) + "/HelperInstaller";
    if (::access(installer.c_str(), X_OK) != 0) return failure(Kind::blessFailed, "the installer is missing");
    // The argument array needs writable character pointers, so each argument gets a string of its
    // own that outlives the spawn call.
    std::string a0 = "pkexec", a1 = installer, a2 = toolPath, a3 = identifier;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "pkexec", nullptr, nullptr, argv, environ) != 0)
        return PrivilegedHelperError{Kind::authorizationFailed, {}, errno};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status to translate.
    if (!WIFEXITED(status)) return failure(Kind::authorizationFailed);
    return fromInstallerStatus(WEXITSTATUS(status));
}
} // namespace

// For a main bundle at "/X.app/Contents/XPCServices/S.xpc" the services folder is
// "/X.app/Contents/XPCServices", and two levels above it lies "/X.app". Any other layout returns
// the main bundle itself.
std::string PrivilegedHelperKit::applicationBundlePath() {
    const std::string main = Bundle::main().bundlePath();
    const std::string services = PathComponents::parentFolder(main);
    if (PathComponents::lastName(services) == "XPCServices" &&
        PathComponents::lastName(PathComponents::parentFolder(services)) == "Contents")
        return PathComponents::parentFolder(PathComponents::parentFolder(services));
    return main;
}

std::string PrivilegedHelperKit::bundledHelperPath(const std::string& identifier) {
    return applicationBundlePath() + "/Contents/Library/LaunchServices/" + identifier;
}

// Reads the version without the identity checks of checkTool(), so an answer does not mean that
// the tool would be accepted for installation.
std::optional<std::string> PrivilegedHelperKit::bundledVersion(const std::string& identifier) {
    if (!JobDescription::isPlainName(identifier)) return std::nullopt;
    auto info = EmbeddedSection::read(bundledHelperPath(identifier), "__info_plist");
    if (info.status != EmbeddedSection::Status::Found) return std::nullopt;
    auto plist = PropertyList::parse(info.bytes);
    if (!plist || !plist->get("CFBundleVersion")) return std::nullopt;
    return plist->get("CFBundleVersion")->stringValue();
}

std::optional<PrivilegedHelperError> PrivilegedHelperKit::checkTool(const std::string& toolPath,
                                                                    const std::string& identifier) {
    auto bytes = readTool(toolPath, identifier);
    if (!bytes) return failure(Kind::bundledHelperNotFound);
    return checkBytes(*bytes, identifier, nullptr);
}

std::optional<PrivilegedHelperError> PrivilegedHelperKit::install(const std::string& identifier,
                                                                  const std::optional<std::string>&) {
    const std::string toolPath = bundledHelperPath(identifier);
    // Checking before any prompt means the user is not asked to authorise a tool that would be
    // refused anyway.
    auto bytes = readTool(toolPath, identifier);
    if (!bytes) return failure(Kind::bundledHelperNotFound);
    if (auto e = checkBytes(*bytes, identifier, nullptr)) return e;
    // A user the tool does not serve yet goes through the prompt once, which adds them.
    if (isCurrent(*bytes, identifier) && AdmittedUsers::admits(identifier, ::getuid())) return std::nullopt;
    if (auto refused = authorizationSeam()) return refused;
    // The effective user decides whether the prompt is needed, but the real user is the one
    // recorded as served.
    if (::geteuid() == 0) return installAsRoot(toolPath, identifier, ::getuid());
    return installWithPkexec(toolPath, identifier);
}

std::optional<PrivilegedHelperError> PrivilegedHelperKit::installAsRoot(const std::string& toolPath,
                                                                        const std::string& identifier,
                                                                        uid_t requestingUser) {
    // Under pkexec this runs in another process than install(), so nothing checked there carries
    // over and the tool is read again.
    auto bytes = readTool(toolPath, identifier);
    if (!bytes) return failure(Kind::bundledHelperNotFound);
    JobDescription job;
    if (auto e = checkBytes(*bytes, identifier, &job)) return e;

    std::string error;
    if (!makeFolder(JobDescription::privilegedToolsFolder()) ||
        !makeFolder(JobDescription::launchDaemonsFolder()))
        return failure(Kind::blessFailed, "cannot make the folders for privileged tools");
    // Mode 0544 lets only root's owner bits execute the tool; everyone may read it, which
    // isCurrent() needs when run by an ordinary user.
    if (!writeRootFile(JobDescription::toolPath(identifier), *bytes, 0544, error))
        return failure(Kind::blessFailed, error);
    if (!installedToolIs(*bytes, identifier))
        return failure(Kind::blessFailed, "the installed tool differs from the bundled one");
    if (!writeRootFile(AdmittedUsers::path(identifier), AdmittedUsers::adding(identifier, requestingUser),
                       0644, error))
        return failure(Kind::blessFailed, error);
    if (!writeRootFile(JobDescription::jobPath(identifier), job.propertyList().serialize(), 0644, error))
        return failure(Kind::blessFailed, error);
    // Loading comes last because launchd reads the job description installed for the label, and
    // that job names the tool written above. A failure at any step returns at once and leaves the
    // files already written in place.
    if (!Launchd::loadJob(identifier, error)) return failure(Kind::blessFailed, error);
    return std::nullopt;
}
