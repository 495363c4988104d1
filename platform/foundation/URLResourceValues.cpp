/*
 * Turns what a directory listing and statx tell about an item into the resource values asked for.
 * missingMask() works out which statx fields the keys still need, statEntry() reads them into an
 * EntryStat and records in its have bits what is known, and makeValues() builds the values from
 * that stat and the name. ofListedFile() goes straight to makeValues() with a stat filled in by
 * hand. Types and packages are told by looking up the lower-cased extension in two sorted tables.
 */
#include "platform/foundation/URLResourceValues.hpp"

#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/ResourceReading.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

struct TypeEntry {
    std::string_view extension;
    std::string_view identifier;
};

// The extensions of folders shown and handled as one item: applications and the other bundles
// of the system, and the document packages of the common applications (photo, music and video
// libraries, office documents, disk images and machines kept in bundles, developer archives).
// Sorted by extension for the binary search below.
constexpr TypeEntry packageTypes[] = {
    {"abbu", "com.apple.addressbook.archive"},
    {"aplibrary", "com.apple.aperture.library"},
    {"app", "com.apple.application-bundle"},
    {"appex", "com.apple.application-and-system-extension"},
    {"band", "com.apple.garageband.project"},
    {"bundle", "com.apple.bundle"},
    {"component", "com.apple.audio-unit"},
    {"concert", "com.apple.mainstage.concert"},
    {"dext", "com.apple.driver-extension"},
    {"docset", "com.apple.xcode.docset"},
    {"download", "com.apple.safari.download"},
    {"dsym", "com.apple.xcode.dsym"},
    {"epub", "org.idpf.epub-folder"},
    {"fcpbundle", "com.apple.finalcutpro.library"},
    {"fcpxmld", "com.apple.finalcutpro.xml-bundle"},
    {"framework", "com.apple.framework"},
    {"icbu", "com.apple.ical.backup"},
    {"imovielibrary", "com.apple.imovie.library"},
    {"kext", "com.apple.kernel-extension"},
    {"key", "com.apple.iwork.keynote.key"},
    {"logic", "com.apple.logic.project"},
    {"logicx", "com.apple.logic10.package"},
    {"mdimporter", "com.apple.metadata-importer"},
    {"migratedaplibrary", "com.apple.aperture.migrated-library"},
    {"migratedphotolibrary", "com.apple.iphoto.migrated-library"},
    {"mpkg", "com.apple.installer-package"},
    {"musiclibrary", "com.apple.music.library"},
    {"numbers", "com.apple.iwork.numbers.numbers"},
    {"pages", "com.apple.iwork.pages.pages"},
    {"photolibrary", "com.apple.iphoto.library"},
    {"photoslibrary", "com.apple.photos.library"},
    {"pkg", "com.apple.installer-package"},
    {"playground", "com.apple.dt.playground"},
    {"plugin", "com.apple.plugin"},
    {"prefpane", "com.apple.systempreference.prefpane"},
    {"pvm", "com.parallels.vm-package"},
    {"qlgenerator", "com.apple.quicklook.generator"},
    {"rcproject", "com.apple.imovie.project"},
    {"rtfd", "com.apple.rtfd"},
    {"saver", "com.apple.systempreference.screen-saver"},
    {"sparsebundle", "com.apple.disk-image-sparsebundle"},
    {"systemextension", "com.apple.system-extension"},
    {"textbundle", "org.textbundle.package"},
    {"theater", "com.apple.imovie.theater"},
    {"tvlibrary", "com.apple.tv.library"},
    {"vmwarevm", "com.vmware.vm-package"},
    {"wdgt", "com.apple.dashboard-widget"},
    {"workflow", "com.apple.automator-workflow"},
    {"xcarchive", "com.apple.xcode.archive"},
    {"xcdatamodeld", "com.apple.xcode.model.data-version"},
    {"xcodeproj", "com.apple.xcode.project"},
    {"xcresult", "com.apple.xcode.resultbundle"},
    {"xcworkspace", "com.apple.dt.document.workspace"},
    {"xpc", "com.apple.xpc-service"},
};

// The types of plain files. Some extensions stand in both tables, and the item's kind picks the
// table: a folder "Setup.pkg" is com.apple.installer-package, a file of that name
// com.apple.installer-package-archive. New rows must keep the order by bytes, digits before
// letters.
constexpr TypeEntry fileTypes[] = {
    {"7z", "org.7-zip.7-zip-archive"},
    {"aac", "public.aac-audio"},
    {"aif", "public.aiff-audio"},
    {"aiff", "public.aiff-audio"},
    {"avi", "public.avi"},
    {"bmp", "com.microsoft.bmp"},
    {"bz2", "public.bzip2-archive"},
    {"c", "public.c-source"},
    {"cpp", "public.c-plus-plus-source"},
    {"css", "public.css"},
    {"csv", "public.comma-separated-values-text"},
    {"db", "public.database"},
    {"dmg", "com.apple.disk-image-udif"},
    {"doc", "com.microsoft.word.doc"},
    {"docx", "org.openxmlformats.wordprocessingml.document"},
    {"eml", "com.apple.mail.email"},
    {"emlx", "com.apple.mail.emlx"},
    {"epub", "org.idpf.epub-container"},
    {"flac", "org.xiph.flac"},
    {"gif", "com.compuserve.gif"},
    {"gz", "org.gnu.gnu-zip-archive"},
    {"h", "public.c-header"},
    {"heic", "public.heic"},
    {"htm", "public.html"},
    {"html", "public.html"},
    {"icns", "com.apple.icns"},
    {"ics", "com.apple.ical.ics"},
    {"ipa", "com.apple.itunes.ipa"},
    {"iso", "public.iso-image"},
    {"jpeg", "public.jpeg"},
    {"jpg", "public.jpeg"},
    {"js", "com.netscape.javascript-source"},
    {"json", "public.json"},
    {"key", "com.apple.iwork.keynote.key"},
    {"log", "com.apple.log"},
    {"m4a", "com.apple.m4a-audio"},
    {"m4v", "com.apple.m4v-video"},
    {"md", "net.daringfireball.markdown"},
    {"mkv", "org.matroska.mkv"},
    {"mov", "com.apple.quicktime-movie"},
    {"mp3", "public.mp3"},
    {"mp4", "public.mpeg-4"},
    {"mpeg", "public.mpeg"},
    {"mpg", "public.mpeg"},
    {"numbers", "com.apple.iwork.numbers.numbers"},
    {"pages", "com.apple.iwork.pages.pages"},
    {"pdf", "com.adobe.pdf"},
    {"pkg", "com.apple.installer-package-archive"},
    {"plist", "com.apple.property-list"},
    {"png", "public.png"},
    {"ppt", "com.microsoft.powerpoint.ppt"},
    {"pptx", "org.openxmlformats.presentationml.presentation"},
    {"py", "public.python-script"},
    {"rar", "com.rarlab.rar-archive"},
    {"rtf", "public.rtf"},
    {"sh", "public.shell-script"},
    {"sqlite", "public.database"},
    {"svg", "public.svg-image"},
    {"swift", "public.swift-source"},
    {"tar", "public.tar-archive"},
    {"tif", "public.tiff"},
    {"tiff", "public.tiff"},
    {"txt", "public.plain-text"},
    {"wav", "com.microsoft.waveform-audio"},
    {"webp", "org.webmproject.webp"},
    {"xls", "com.microsoft.excel.xls"},
    {"xlsx", "org.openxmlformats.spreadsheetml.sheet"},
    {"xml", "public.xml"},
    {"zip", "public.zip-archive"},
};

// Neighbours must be strictly ascending, so a repeated extension fails the check as well as a
// misplaced one. The static_assert below thereby stops the build before find() could miss a row.
template <std::size_t N> constexpr bool sortedByExtension(const TypeEntry (&table)[N]) {
    for (std::size_t i = 1; i < N; ++i)
        if (!(table[i - 1].extension < table[i].extension)) return false;
    return true;
}
static_assert(sortedByExtension(packageTypes) && sortedByExtension(fileTypes));

// Room for the longest extension of the tables; a longer one names no type.
constexpr std::size_t longestExtension = 24;

// The extension after the last ".", lower-cased, in `room`; none for a name without one or a
// bare ".name".
bool lowerExtension(std::string_view name, char (&room)[longestExtension], std::string_view& out) {
    auto dot = name.rfind('.');
    // Turns down names such as "README", ".profile" and "draft.", where no extension follows a
    // dot; "a.tar.gz" goes on with "gz".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    auto ext = name.substr(dot + 1);
    // Keeps the loop below within room. The longest extension in the tables,
    // "migratedphotolibrary", has 20 characters, so the limit needs raising only for a row longer
    // than 24.
    if (ext.size() > longestExtension) return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        const char c = ext[i];
        room[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out = std::string_view(room, ext.size());
    return true;
}

template <std::size_t N> const TypeEntry* find(const TypeEntry (&table)[N], std::string_view ext) {
    auto it = std::lower_bound(std::begin(table), std::end(table), ext,
                               [](const TypeEntry& e, std::string_view x) { return e.extension < x; });
    // lower_bound gives the first row not less than ext, which for an unknown extension is just a
    // neighbour or the end, hence the test for equality: "jpe" lands on "jpeg" and is turned down.
    if (it != std::end(table) && it->extension == ext) return it;
    return nullptr;
}

// The generation of an open file or folder, as a birth; 0 when the file system keeps none.
std::uint64_t generationBirth(int fd) {
    int generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) != 0) return 0;
    // The cast to 32 unsigned bits keeps a negative generation from spreading its sign over the
    // upper half: -1 gives 0x80000000FFFFFFFF. With the top bit set, a generation of 0 still
    // differs from the 0 that means no birth.
    return FileResourceIdentifier::birthGeneration | static_cast<std::uint32_t>(generation);
}

// With a folder given, name is already a bare entry name. Otherwise it is a whole path: "/a/b/"
// gives "b", and "/" stays "/".
std::string_view lastComponent(std::string_view folder, std::string_view name) {
    if (!folder.empty()) return name;
    if (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    auto slash = name.rfind('/');
    if (slash == std::string_view::npos || name.size() == 1) return name;
    return name.substr(slash + 1);
}

} // namespace

bool URLResourceValues::isPackageName(std::string_view name) {
    char room[longestExtension];
    std::string_view ext;
    return lowerExtension(name, room, ext) && find(packageTypes, ext) != nullptr;
}

std::string URLResourceValues::typeIdentifierFor(std::string_view name, bool isDirectory,
                                                 bool isSymbolicLink) {
    // Tested before the extension, which would describe the target at best: a link named
    // "photo.jpg" is public.symlink, not public.jpeg.
    if (isSymbolicLink) return "public.symlink";
    char room[longestExtension];
    std::string_view ext;
    bool hasExt = lowerExtension(name, room, ext);
    if (isDirectory) {
        if (hasExt)
            if (const TypeEntry* e = find(packageTypes, ext)) return std::string(e->identifier);
        return "public.folder";
    }
    if (hasExt)
        if (const TypeEntry* e = find(fileTypes, ext)) return std::string(e->identifier);
    return "public.data";
}

URLResourceValues URLResourceValues::ofListedFile(std::string_view path, std::int64_t size, Date modified,
                                                  FileResourceIdentifier identity,
                                                  const std::vector<URLResourceKey>& keys) {
    resource_detail::EntryStat stat;
    stat.type = resource_detail::EntryType::regular;
    stat.size = size;
    stat.modified = modified;
    stat.device = identity.device;
    stat.inode = identity.inode;
    stat.birth = identity.birth;
    // Marks as known just what the walk delivered. STATX_INO is what lets makeValues() give the
    // identity; STATX_CTIME and STATX_NLINK are left out, so the status date and the link count
    // stay absent even when their keys are asked for.
    stat.have = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_BTIME;
    return resource_detail::makeValues("", path, stat, URLResourceKeySet(keys));
}

namespace resource_detail {

EntryType fromDirentType(unsigned char dtype) {
    switch (dtype) {
    case DT_DIR:
        return EntryType::directory;
    case DT_REG:
        return EntryType::regular;
    case DT_LNK:
        return EntryType::symlink;
    // Kept apart from other: an unknown type makes missingMask() ask statx for it, while a FIFO,
    // socket or device counts as known.
    case DT_UNKNOWN:
        return EntryType::unknown;
    default:
        return EntryType::other;
    }
}

// Returns the statx bits the keys need beyond what stat holds; 0 means nothing is left to read.
// With fileSizeKey and isDirectoryKey on an entry listed as a regular file, type and size are
// wanted, the type is known, and only STATX_SIZE is left. Keys such as pathKey and isHiddenKey add
// nothing, being answered from the name.
unsigned missingMask(URLResourceKeySet keys, const EntryStat& stat) {
    unsigned want = 0;
    using K = URLResourceKey;
    // The size needs the type too, because makeValues() withholds it from folders.
    if (keys.contains(K::fileSizeKey)) want |= STATX_TYPE | STATX_SIZE;
    if (keys.contains(K::contentModificationDateKey)) want |= STATX_MTIME;
    if (keys.contains(K::fileResourceIdentifierKey)) want |= STATX_INO | STATX_BTIME;
    if (keys.contains(K::attributeModificationDateKey)) want |= STATX_CTIME;
    if (keys.contains(K::linkCountKey)) want |= STATX_NLINK;
    if (keys.contains(K::isRegularFileKey) || keys.contains(K::isDirectoryKey) ||
        keys.contains(K::isPackageKey) || keys.contains(K::typeIdentifierKey))
        want |= STATX_TYPE;
    unsigned have = stat.have;
    if (stat.type != EntryType::unknown) have |= STATX_TYPE;
    return want & ~have;
}

// Reads the fields in mask for one item and merges them into stat; fields not delivered keep their
// earlier values. On failure stat is untouched and error, if given, holds the reason; on success
// error is not written.
bool statEntry(int dirfd, const char* name, unsigned mask, EntryStat& stat, std::error_code* error) {
    struct statx sx {};
    // A lone item is always looked at, so that a missing one fails even when no key needs the kernel.
    if (mask == 0) mask = STATX_TYPE;
    if (statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0) {
        if (error) *error = std::error_code(errno, std::generic_category());
        return false;
    }
    // The kernel may deliver fewer or more fields than asked for; stx_mask tells which ones are
    // filled in, so each is tested before it is taken over.
    if (sx.stx_mask & STATX_TYPE) {
        switch (sx.stx_mode & S_IFMT) {
        case S_IFDIR:
            stat.type = EntryType::directory;
            break;
        case S_IFREG:
            stat.type = EntryType::regular;
            break;
        case S_IFLNK:
            stat.type = EntryType::symlink;
            break;
        default:
            stat.type = EntryType::other;
            break;
        }
    }
    if (sx.stx_mask & STATX_SIZE) stat.size = static_cast<std::int64_t>(sx.stx_size);
    if (sx.stx_mask & STATX_MTIME)
        stat.modified = Date::ofFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    if (sx.stx_mask & STATX_INO) {
        stat.inode = sx.stx_ino;
        // The device is always filled in.
        stat.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    }
    if (sx.stx_mask & STATX_CTIME) stat.changed = Date::ofFileTime(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
    if (sx.stx_mask & STATX_NLINK) stat.links = sx.stx_nlink;
    // Asked once: what the file system does not keep is not asked for again.
    if (mask & STATX_BTIME) {
        stat.birth = birthOf(sx, dirfd, name);
        stat.have |= STATX_BTIME;
    }
    stat.have |=
        sx.stx_mask & (STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_CTIME | STATX_NLINK);
    return true;
}

// Prefers the creation time and falls back on the generation number, which works only when sx also
// carries the type and, for a named item, the inode. The result is 0 when the item cannot be
// opened or is no longer the one sx describes.
std::uint64_t birthOf(const struct statx& sx, int dirfd, const char* name) {
    if (sx.stx_mask & STATX_BTIME) {
        const std::int64_t ns = static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1'000'000'000 +
                                static_cast<std::int64_t>(sx.stx_btime.tv_nsec);
        // Clearing the top bit keeps a creation time apart from a generation, which has it set. A
        // file made 2 s and 5 ns after the start of 1970 gets 2000000005.
        return static_cast<std::uint64_t>(ns) & ~FileResourceIdentifier::birthGeneration;
    }
    // Only a file or a folder is opened: a FIFO or a device may act on being opened.
    const unsigned type = sx.stx_mode & S_IFMT;
    if (!(sx.stx_mask & STATX_TYPE) || (type != S_IFREG && type != S_IFDIR)) return 0;
    // An empty name means that dirfd is the item itself, already open, so no name can have changed
    // hands.
    if (name[0] == '\0') return generationBirth(dirfd);
    // Something else may have taken the name since the look. A path descriptor opens nothing; only
    // once it shows the very item looked at is that item opened, through the descriptor's own
    // link, as the generation cannot be read through a path descriptor.
    if (!(sx.stx_mask & STATX_INO)) return 0;
    // If a link has taken the name, O_NOFOLLOW with O_PATH opens the link itself, and the type
    // test below rejects it.
    const FileDescriptor at(::openat(dirfd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!at.valid() || ::fstat(at.get(), &st) != 0 || (st.st_mode & S_IFMT) != type ||
        st.st_ino != sx.stx_ino || st.st_dev != makedev(sx.stx_dev_major, sx.stx_dev_minor))
        return 0;
    // The descriptor at has to stay open until the next open is done, since this path names it by
    // number. Where /proc is not mounted or the item may not be read, that open fails and the
    // birth is 0.
    const std::string self = "/proc/self/fd/" + std::to_string(at.get());
    const FileDescriptor own(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                      (type == S_IFDIR ? O_DIRECTORY : 0)));
    return own.valid() ? generationBirth(own.get()) : 0;
}

// Joins folder and name as they are, so a non-empty folder must end in "/": "/a/" and "b.txt" give
// "/a/b.txt". The stat must already hold what missingMask() asks for, as size, type and
// modification date are used here without a look at have.
URLResourceValues makeValues(std::string_view folder, std::string_view name, const EntryStat& stat,
                             URLResourceKeySet keys) {
    using K = URLResourceKey;
    URLResourceValues v;
    std::string_view base = lastComponent(folder, name);
    bool isDir = stat.type == EntryType::directory;
    auto fullPath = [&] {
        std::string p;
        p.reserve(folder.size() + name.size());
        p.append(folder).append(name);
        if (folder.empty() && p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    };
    if (keys.contains(K::localizedNameKey)) v.localizedName.emplace(base);
    if (keys.contains(K::pathKey)) v.path = fullPath();
    if (keys.contains(K::fileSizeKey) && !isDir) v.fileSize = stat.size;
    if (keys.contains(K::effectiveIconKey)) {
        // Looked at in place: a copy of the path for each entry would cost as much as the path.
        std::string made;
        // The string made is declared outside this expression so that the view stays valid during
        // the icon call. A path already built for pathKey is reused, which is why that key is
        // handled first.
        std::string_view iconPath = v.path ? std::string_view(*v.path) : std::string_view(made = fullPath());
        v.effectiveIcon =
            ImageHandle::iconForFile(iconPath, stat.type == EntryType::symlink ? ImageHandle::Item::link
                                               : isDir                         ? ImageHandle::Item::folder
                                                                               : ImageHandle::Item::file);
    }
    if (keys.contains(K::isRegularFileKey)) v.isRegularFile = stat.type == EntryType::regular;
    if (keys.contains(K::typeIdentifierKey))
        v.typeIdentifier = URLResourceValues::typeIdentifierFor(base, isDir, stat.type == EntryType::symlink);
    if (keys.contains(K::contentModificationDateKey)) v.contentModificationDate = stat.modified;
    if (keys.contains(K::isDirectoryKey)) v.isDirectory = isDir;
    if (keys.contains(K::isPackageKey)) v.isPackage = isDir && URLResourceValues::isPackageName(base);
    if (keys.contains(K::isHiddenKey)) v.isHidden = !base.empty() && base.front() == '.';
    // Absent rather than all zeros when no inode was read, so that unrelated items do not compare
    // as one.
    if (keys.contains(K::fileResourceIdentifierKey) && (stat.have & STATX_INO))
        v.fileResourceIdentifier = FileResourceIdentifier{stat.device, stat.inode, stat.birth};
    if (keys.contains(K::attributeModificationDateKey) && (stat.have & STATX_CTIME))
        v.attributeModificationDate = stat.changed;
    if (keys.contains(K::linkCountKey) && (stat.have & STATX_NLINK))
        v.linkCount = static_cast<std::int64_t>(stat.links);
    return v;
}

// Tells a bundle by its contents, whatever its name. A relative path starts at dirfd, and an empty
// one means dirfd itself, giving "Contents/Info.plist", while "Tool" gives
// "Tool/Contents/Info.plist". One mark is enough, and a failed look counts as not there.
bool holdsBundleMarks(int dirfd, std::string_view path) {
    std::string mark(path);
    if (!mark.empty() && mark.back() != '/') mark.push_back('/');
    mark.append("Contents/");
    const std::size_t folder = mark.size();
    for (const char* name : {"Info.plist", "PkgInfo"}) {
        mark.resize(folder);
        mark.append(name);
        struct stat st {};
        if (::fstatat(dirfd, mark.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    }
    return false;
}

} // namespace resource_detail
