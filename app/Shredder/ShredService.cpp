/*
 * Keeps a list of picked files and folders and runs their shredding. A pick is resolved, tested
 * against the home folder and the list, and stored with a stamp of what it was. A run copies the
 * list on the main queue, walks, sizes and stamps on the global queue, then returns to the main
 * queue to record the run and hand it over. Once the reports are in, settling must follow: it
 * compares them with the recorded run, drops what is done, removes emptied folders and ends the
 * registration made at the start.
 */
#include "app/Shredder/ShredService.hpp"

#include "app/AppModuleService.hpp"
#include "app/CleanPlan.hpp"
#include "app/CleanProtocol.hpp"
#include "app/FolderInfo.hpp"
#include "app/MountsLeftOut.hpp"
#include "app/RunningKeepers.hpp"
#include "app/SettingInfo.hpp"
#include "app/SwitchLanguageService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/HostPaths.hpp"
#include "platform/foundation/OutsideFolderSentence.hpp"
#include "platform/foundation/PathComponents.hpp"
#include "platform/foundation/ShredStamp.hpp"
#include "platform/foundation/URL.hpp"

#include <algorithm>
#include <iterator>

// shredFile and the keys of shredDict are the list itself. The stamps and the three held-back
// counts hang on the same entry strings, so whatever takes an entry off the list must erase those
// too, or a later pick of the same item would meet old data.
std::set<std::string> ShredService::shred;
std::set<std::string> ShredService::shredFile;
std::map<std::string, std::set<std::string>> ShredService::shredDict;
std::map<std::string, std::int64_t> ShredService::shredFilePathAndSize;
std::map<std::string, ShredService::FolderListing> ShredService::shredFolders;
std::map<std::string, ItemStamp> ShredService::shredPicked;
std::map<std::string, std::size_t> ShredService::shredLinked;
std::map<std::string, std::size_t> ShredService::shredMounts;
std::map<std::string, std::size_t> ShredService::shredMountedFiles;
int ShredService::sizing = 0;

namespace {

// Filled on demand: an empty function stored through the returned reference is replaced by the
// default at the next call, which is how setting an empty one restores it.
ShredService::WardenShredFiles& handOff() {
    static ShredService::WardenShredFiles current;
    if (!current)
        current = [](const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                     const std::shared_ptr<DeleteFilesProgressProtocol>& d) {
            FolderInfo::wardenShredFiles(urls, d, stamps);
        };
    return current;
}

std::string localized(const std::string& key) {
    const std::optional<Bundle>& bundle = SwitchLanguageService::bundle;
    // Without a loaded language bundle the key itself is shown, so keys are written as readable
    // English.
    return bundle ? bundle->localizedString(key, key, "English") : key;
}

// The Mac path a user knows the item by.
std::string shownPath(const std::string& entry) {
    return HostPaths::unresolve(ShredService::pathOf(entry));
}

// What a walk of a chosen folder found that keeps it from going whole, kept for its row.
void noteHeldBack(const std::string& folder, const ShredService::FolderListing& listing) {
    ShredService::shredLinked[folder] = listing.linked.size();
    ShredService::shredMounts[folder] = listing.mounts.size();
    ShredService::shredMountedFiles[folder] = listing.mountedFiles.size();
}

// What a run takes, one item per entry in order, each with the identity of what stands at its
// name now, for the cleans running beside it to judge theirs against (see RunningKeepers).
std::shared_ptr<CleanPlan> runPlan(const std::vector<std::string>& entries) {
    using K = URLResourceKey;
    // One category holds all the items, and item i belongs to entries[i]. The caller reads the
    // verdicts back by that index.
    auto plan = std::make_shared<CleanPlan>();
    plan->categories.emplace_back();
    auto& items = plan->categories[0].items;
    for (const std::string& entry : entries) {
        auto node = std::make_shared<FolderInfo>();
        // An entry that is no URL, or whose values cannot be read, still gets its item, without an
        // identity. Skipping it would shift every later item against the entries.
        if (const std::optional<URL> url = URL::string(entry)) {
            node->url = *url;
            if (const auto values =
                    url->resourceValues({K::isDirectoryKey, K::isRegularFileKey, K::fileResourceIdentifierKey,
                                         K::attributeModificationDateKey, K::linkCountKey}))
                node->takeIdentity(*values);
        }
        items.push_back({std::move(node), static_cast<std::int64_t>(items.size()), -1});
    }
    return plan;
}

void forgetHeldBack(const std::string& folder) {
    ShredService::shredLinked.erase(folder);
    ShredService::shredMounts.erase(folder);
    ShredService::shredMountedFiles.erase(folder);
}

// How many of a kind a chosen folder held when it was last walked.
std::size_t countIn(const std::map<std::string, std::size_t>& counts, const std::string& folder) {
    const auto found = counts.find(folder);
    return found == counts.end() ? 0 : found->second;
}

// The text for one, or for `count` with "%@" standing for the number; "" for none.
std::string counted(std::size_t count, const std::string& one, std::string many) {
    if (count == 0) return "";
    if (count == 1) return one;
    // Only the first "%@" is replaced; a translation without one is shown as it stands.
    if (auto at = many.find("%@"); at != std::string::npos) many.replace(at, 2, std::to_string(count));
    return many;
}

// What an entry names now, unfollowed; of type none when it cannot be looked at.
ItemStamp lookedAt(const std::string& entry) {
    // Type none doubles as "no stamp" for the callers, which then skip the comparison with the
    // pick or look again.
    const std::optional<URL> url = URL::string(entry);
    if (!url || !url->isFileURL()) return {};
    const std::optional<URLResourceValues> values = url->resourceValues(ItemStamp::keys());
    return values ? ItemStamp::ofValues(*values) : ItemStamp{};
}

// How many names below the folder the file lies (1: directly in it).
std::uint32_t depthBelow(const std::string& file, const std::string& folder) {
    // With the folder "/h/a/" the top is "/h/a", and the file "/h/a/b/c" leaves "/b/c", whose two
    // slashes give 2. The file must lie below the folder: with a shorter path the start of the
    // count would be past its end.
    const std::string top = PathComponents::withoutTrailingSlashes(ShredService::pathOf(folder));
    const std::string path = ShredService::pathOf(file);
    return static_cast<std::uint32_t>(
        std::count(path.begin() + static_cast<std::ptrdiff_t>(top.size()), path.end(), '/'));
}

std::optional<std::string> realHome() {
    // Resolved like the picked paths, so that both sides of the comparison are in the same form
    // even when the home folder is reached through a link.
    return FileManager::defaultManager().resolvingSymlinksInPath(FolderInfo::getUserHomeDirectory());
}

} // namespace

void ShredService::setWardenShredFiles(WardenShredFiles handOff_) {
    handOff() = std::move(handOff_);
}

std::string ShredService::pathOf(const std::string& entry) {
    // A plain path does not pass as a file URL and comes back unchanged, so paths and entries can
    // be mixed in comparisons.
    if (std::optional<URL> url = URL::string(entry); url && url->isFileURL()) return url->path();
    return entry;
}

ShredService::Picked ShredService::pickedItem(const std::string& url) {
    FileManager& fm = FileManager::defaultManager();
    const std::string path = pathOf(url);
    if (path.empty() || path.front() != '/') return {Pick::outside, url};
    // Asked before resolving, because the resolved path no longer shows that the picked item was a
    // link.
    if (fm.isSymbolicLink(path)) return {Pick::link, url};
    const std::optional<std::string> real = fm.resolvingSymlinksInPath(path);
    // A path that does not resolve although something stands there cannot be shown to lie in the
    // home folder, so it is refused as outside rather than as missing.
    if (!real) return {fm.itemExists(path) ? Pick::outside : Pick::missing, url};
    const std::optional<std::string> home = realHome();
    if (home && *real == *home) return {Pick::home, url};
    // With no home folder to compare against, everything is refused.
    if (!home || !PathComponents::liesInside(*real, *home)) return {Pick::outside, url};
    bool isDirectory = false;
    if (!fm.fileExists(*real, isDirectory)) return {Pick::missing, url};
    // The URL is built anew from the real path, so two picks that reach one item by different ways
    // give the same entry.
    return {Pick::inside, URL::fileURLWithPath(*real, isDirectory).absoluteString()};
}

ShredService::FolderListing ShredService::listFolder(const std::string& folderURL) {
    FolderListing listing;
    const std::optional<URL> folder = URL::string(folderURL);
    if (!folder || !folder->isFileURL()) {
        listing.complete = false;
        return listing;
    }
    static const std::vector<URLResourceKey>& keys = ItemStamp::keys();
    auto walk = FileManager::defaultManager().enumerator(
        *folder, keys, MountsLeftOut::walkOption, [&listing](const URL& left, const std::error_code& error) {
            // Any error marks the listing incomplete, a left-out mount included, and that alone
            // keeps the folder from being removed later. Returning true lets the walk go on, so
            // the other files are still listed.
            listing.complete = false;
            if (MountsLeftOut::isLeftOut(error)) {
                listing.mounts.insert(left.absoluteString());
                MountsLeftOut::tell(left, "Shredder");
            }
            return true;
        });
    if (!walk) {
        listing.complete = false;
        return listing;
    }
    const FileManager& fm = FileManager::defaultManager();
    while (std::optional<URL> item = walk->nextObject()) {
        std::optional<URLResourceValues> values = walk->resourceValues(keys);
        if (!values || !values->isRegularFile.value_or(false)) continue;
        const std::optional<FileManager::Sharing> shared = fm.sharingOf(item->path());
        // The mount test comes first, so a file that is a mount's root and has other names too is
        // counted once, as a mount.
        if (shared && shared->mountRoot) {
            listing.mountedFiles.insert(item->absoluteString());
            MountsLeftOut::tell(*item, "Shredder");
        } else if (shared && shared->otherNames) {
            listing.linked.insert(item->absoluteString());
        } else {
            // The stamp is kept under the same string as the file, so a run can look it up for
            // each entry of `files`.
            listing.stamps.emplace(item->absoluteString(), ItemStamp::ofValues(*values));
            listing.files.insert(item->absoluteString());
        }
    }
    return listing;
}

ShredService::Kept ShredService::keptFile(const std::string& entry) {
    const std::optional<FileManager::Sharing> shared = FileManager::defaultManager().sharingOf(pathOf(entry));
    if (!shared) return Kept::none;
    // A mount's root wins over other names, the same order as in the folder walk.
    return shared->mountRoot ? Kept::mount : shared->otherNames ? Kept::otherNames : Kept::none;
}

std::string ShredService::heldBackMessage(const std::string& entry) {
    // The trailing slash tells a folder from a file. A folder is answered from the counts of its
    // last walk, without touching the disk; a file is looked at now.
    if (!entry.empty() && entry.back() == '/') {
        const std::string linked = counted(
            countIn(shredLinked, entry), localized("Not shredded: 1 file here has other names (hard links)"),
            localized("Not shredded: %@ files here have other names (hard links)"));
        const std::string mountedFiles = counted(countIn(shredMountedFiles, entry),
                                                 localized("Not shredded: 1 file here is another mount"),
                                                 localized("Not shredded: %@ files here are other mounts"));
        const std::string mounts =
            counted(countIn(shredMounts, entry), localized("Not shredded: 1 folder here is another mount"),
                    localized("Not shredded: %@ folders here are other mounts"));
        std::string message;
        // Kinds with no count give "" and are skipped. Two linked files and one mounted folder
        // give two sentences joined by "; ", the one on files first.
        for (const std::string* part : {&linked, &mountedFiles, &mounts})
            if (!part->empty()) message += (message.empty() ? "" : "; ") + *part;
        return message;
    }
    switch (keptFile(entry)) {
    case Kept::otherNames:
        return localized("Not shredded: this file has other names (hard links)");
    case Kept::mount:
        return localized("Not shredded: this file is another mount");
    case Kept::none:
        break;
    }
    return "";
}

std::string ShredService::outsideHomeMessage() {
    // Falls back to the unresolved home folder when it cannot be resolved, so the message still
    // names a folder.
    return outsideMessage(HostPaths::unresolve(realHome().value_or(FolderInfo::getUserHomeDirectory())));
}

std::string ShredService::outsideMessage(const std::string& folder) {
    return OutsideFolderSentence::text(folder, SwitchLanguageService::getCurrentLanguage(), localized);
}

std::string ShredService::homeItselfMessage() {
    return localized("The home folder itself cannot be shredded.");
}

std::pair<bool, std::string> ShredService::addFileOrDict(const std::string& url,
                                                         std::optional<FolderListing> listing) {
    // Every refusal returns before the list is touched; the changes come only after the last test
    // on each branch.
    const Picked picked = pickedItem(url);
    switch (picked.pick) {
    case Pick::outside:
        return {false, outsideHomeMessage()};
    case Pick::home:
        return {false, homeItselfMessage()};
    case Pick::link:
        return {false, shownPath(url) + " " + localized("is a link and can't be shredded")};
    case Pick::missing:
        return {false, shownPath(url) + " " + localized("isn't exist")};
    case Pick::inside:
        break;
    }
    const std::string path = pathOf(picked.url);
    // Compares decoded paths, not entry strings, so a different escaping of the same name still
    // counts as the same item.
    auto same = [&path](const std::string& entry) { return pathOf(entry) == path; };
    if (std::any_of(shredFile.begin(), shredFile.end(), same) ||
        std::any_of(shredDict.begin(), shredDict.end(),
                    [&](const auto& folder) { return same(folder.first); }))
        return {false, localized(SettingInfo::valueOf("shred_sameFile_text"))};

    const std::string overlap =
        AppModuleService::fileName() + " " +
        localized("can't shred the folder as its superordinate/subordinate folder has been already seleted");
    auto insideChosenFolder = [&] {
        return std::any_of(shredDict.begin(), shredDict.end(), [&](const auto& folder) {
            return PathComponents::liesInside(path, pathOf(folder.first));
        });
    };
    // The resolved URL of a folder ends in a slash, and this alone decides which of the two lists
    // takes the item.
    const bool isFolder = !picked.url.empty() && picked.url.back() == '/';
    if (!isFolder) {
        if (insideChosenFolder()) return {false, overlap};
        shredPicked[picked.url] = lookedAt(picked.url);
        shredFile.insert(picked.url);
        return {true, ""};
    }
    // A folder clashes both ways: with "/h/a/b" chosen, "/h/a" is refused for holding it and
    // "/h/a/b/c" for lying in it. A file needs only the second test, since nothing lies below a
    // file.
    auto holds = [&](const std::string& entry) { return PathComponents::liesInside(pathOf(entry), path); };
    if (insideChosenFolder() || std::any_of(shredFile.begin(), shredFile.end(), holds) ||
        std::any_of(shredDict.begin(), shredDict.end(),
                    [&](const auto& folder) { return holds(folder.first); }))
        return {false, overlap};
    // A listing taken for the URL as picked names the same files once its links are resolved
    // only when nothing was resolved; otherwise the folder is walked at its real path.
    if (!listing || url != picked.url) listing = listFolder(picked.url);
    noteHeldBack(picked.url, *listing);
    // This stamp is what a later run and the removal compare against, so a different folder put at
    // the same name can be told apart.
    shredPicked[picked.url] = lookedAt(picked.url);
    shredDict[picked.url] = std::move(listing->files);
    return {true, ""};
}

std::int64_t ShredService::numberOfRows() {
    return static_cast<std::int64_t>(shredFile.size() + shredDict.size());
}

std::string ShredService::entryOfRow(std::int64_t index) {
    if (index < 0 || index >= numberOfRows()) return "";
    const auto files = static_cast<std::int64_t>(shredFile.size());
    if (index < files) return *std::next(shredFile.begin(), index);
    // With 2 files and 3 folders, row 3 is folder 3 - 2 = 1, the second in key order. Both lists
    // are sorted by entry, so adding an item can shift the rows after it.
    return std::next(shredDict.begin(), index - files)->first;
}

void ShredService::removeFileOrDirectory(std::int64_t index) {
    if (index < 0 || index >= numberOfRows()) return;
    const auto files = static_cast<std::int64_t>(shredFile.size());
    if (index < files) {
        const auto file = std::next(shredFile.begin(), index);
        // The side data goes first, because the entry string used as its key dies with the erase
        // of the list item.
        shredPicked.erase(*file);
        shredFile.erase(file);
        return;
    }
    const auto folder = std::next(shredDict.begin(), index - files);
    forgetHeldBack(folder->first);
    shredPicked.erase(folder->first);
    shredDict.erase(folder);
}

std::int64_t ShredService::getSize(const URL& url) {
    // A size the item reports itself is taken first. Only a folder without one is added up from
    // its contents, and what gives neither counts as 0.
    std::optional<URLResourceValues> values = url.resourceValues(FolderInfo::keysToRead());
    if (!values) return 0;
    if (values->fileSize && *values->fileSize >= 0) return *values->fileSize;
    if (values->isDirectory.value_or(false)) return FolderInfo::getFolderSize(url);
    return 0;
}

void ShredService::shredWithDelegate(std::shared_ptr<CleanProtocol> delegate) {
    // Copies of the list are made here on the main queue, since the user may change the list while
    // the global queue works.
    std::map<std::string, ItemStamp> files;
    std::map<std::string, ItemStamp> folders;
    const auto pickedAs = [](const std::string& entry) {
        const auto found = shredPicked.find(entry);
        return found == shredPicked.end() ? std::optional<ItemStamp>() : found->second;
    };
    for (const std::string& file : shredFile)
        files[file] = pickedAs(file).value_or(ItemStamp{});
    for (const auto& folder : shredDict)
        folders[folder.first] = pickedAs(folder.first).value_or(ItemStamp{});
    // Files first, then folders, each in key order. The plan is built from this same vector, and
    // the held marks are matched to it by index.
    std::vector<std::string> entries;
    for (const auto& [entry, picked] : files)
        entries.push_back(entry);
    for (const auto& [entry, picked] : folders)
        entries.push_back(entry);
    auto plan = runPlan(entries);
    // Registered before the work is queued, so cleans started from now on can take this run into
    // account. The registration stays until the list is settled.
    RunningKeepers::start(moduleIndex, plan);
    DispatchQueue::global().async([files = std::move(files), folders = std::move(folders),
                                   entries = std::move(entries), plan = std::move(plan),
                                   delegate = std::move(delegate)]() mutable {
        // What the cleans running beside this one keep is left: a chosen file stays on the list
        // and a chosen folder keeps every file in it, each named among what was not shredded.
        RunningKeepers::judge(*plan);
        // The marks are read only after the judging above has set them.
        std::set<std::string> held;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (plan->categories[0].items[i].held) held.insert(entries[i]);
        std::map<std::string, FolderListing> walked;
        std::map<std::string, std::int64_t> sizes;
        std::map<std::string, std::string> stamps;
        for (const auto& [folder, picked] : folders) {
            // A folder listed with no stamp of its pick is taken as it is now.
            const ItemStamp as = picked.type == ItemStamp::Type::none ? lookedAt(folder) : picked;
            // A held folder is walked too: its row needs fresh counts, and settling needs its file
            // list to see that the files were not shredded.
            FolderListing listing = listFolder(folder);
            if (!held.count(folder))
                for (const std::string& entry : listing.files) {
                    const auto seen = listing.stamps.find(entry);
                    const ItemStamp file = seen == listing.stamps.end() ? lookedAt(entry) : seen->second;
                    sizes[entry] = file.size;
                    // The stamp ties the file to its folder: how many names below it the file
                    // lies, and what the folder was when picked. A file replaced together with its
                    // whole folder therefore does not pass as the picked one.
                    stamps[entry] = ShredStamp{file, ShredStamp::Below{depthBelow(entry, folder), as}}.text();
                }
            walked[folder] = std::move(listing);
        }
        for (const auto& [entry, picked] : files) {
            // Files with other names or that are a mount's root are tested again here, since that
            // can have changed after the pick.
            if (held.count(entry) || keptFile(entry) != Kept::none) continue;
            const ItemStamp now = lookedAt(entry);
            // Another file at the name since the pick goes with the picked one's stamp, which it
            // does not match: Warden leaves it, and the entry stays on the list.
            const bool same = picked.type == ItemStamp::Type::none || picked.isSameItem(now);
            // Anything but a regular file counts 0 bytes, yet its entry is still sent, so that the
            // run reports on it.
            sizes[entry] = now.type == ItemStamp::Type::regular ? now.size : 0;
            stamps[entry] = ShredStamp{same ? now : picked, std::nullopt}.text();
        }
        // The shared sets and maps belong to the main queue, so the results are moved there and
        // recorded in one go.
        DispatchQueue::main().async([walked = std::move(walked), sizes = std::move(sizes),
                                     stamps = std::move(stamps), held = std::move(held),
                                     delegate = std::move(delegate)]() mutable {
            shred.clear();
            for (const auto& [entry, size] : sizes) {
                shred.insert(entry);
                shredFilePathAndSize[entry] = size;
            }
            // A chosen file held back is of the run, and not shredded.
            for (const std::string& entry : held)
                if (shredFile.count(entry)) shred.insert(entry);
            // A folder taken off the list while the walk ran is not put back; only folders still
            // chosen get the new files and counts.
            for (const auto& [folder, listing] : walked)
                if (auto chosen = shredDict.find(folder); chosen != shredDict.end()) {
                    chosen->second = listing.files;
                    noteHeldBack(folder, listing);
                }
            // Recorded before the hand-over, since settling judges by this walk whether a folder
            // was shredded whole.
            shredFolders = std::move(walked);
            // With no file to send, nothing would report back, so the delegate is told here. It
            // succeeds only if nothing was held; otherwise the held entries are named.
            if (sizes.empty()) {
                if (delegate) delegate->finished(held.empty(), {held.begin(), held.end()});
                return;
            }
            std::vector<std::string> urls;
            std::vector<std::string> texts;
            urls.reserve(sizes.size());
            texts.reserve(sizes.size());
            // Both vectors are filled in one pass, so the stamp at an index belongs to the URL at
            // the same index.
            for (const auto& [url, size] : sizes) {
                urls.push_back(url);
                texts.push_back(stamps[url]);
            }
            handOff()(urls, texts, delegate);
        });
    });
}

std::vector<std::string>
ShredService::cleanDirectory(const std::optional<std::vector<std::string>>& errorDict) {
    FileManager& fm = FileManager::defaultManager();
    std::vector<std::string> kept;
    // The loop runs over a copy because entries are erased from shredDict on the way, and `key`
    // must stay valid after that.
    const std::map<std::string, std::set<std::string>> chosen = shredDict;
    for (const auto& folder : chosen) {
        const std::string& key = folder.first;
        if (errorDict && std::find(errorDict->begin(), errorDict->end(), key) != errorDict->end()) continue;
        const std::string path = pathOf(key);
        // A folder already gone from the disk skips all of this and just leaves the list.
        if (fm.itemExists(path)) {
            // Only the folder picked goes, and only what this look saw of it: another folder put at
            // its name since stays.
            const ItemStamp seen = lookedAt(key);
            const auto picked = shredPicked.find(key);
            const bool isPicked = picked == shredPicked.end() ||
                                  picked->second.type == ItemStamp::Type::none ||
                                  picked->second.isSameItem(seen);
            // A file still in the folder was never overwritten: the folder stays.
            const FolderListing now = listFolder(key);
            // Left-out mounts need no test of their own: each one makes the walk incomplete. Empty
            // subfolders do not hold the folder back.
            if (isPicked && now.files.empty() && now.linked.empty() && now.mountedFiles.empty() &&
                now.complete)
                fm.removeItems(PathComponents::parentFolder(path), {PathComponents::lastName(path)}, {seen});
            // The disk is asked again instead of relying on the removal's result, so a folder
            // counts as removed only when its name is free.
            if (fm.itemExists(path)) {
                kept.push_back(key);
                continue;
            }
        }
        shredDict.erase(key);
        shredPicked.erase(key);
        forgetHeldBack(key);
    }
    return kept;
}

ShredService::Outcome ShredService::settle(const std::set<std::string>& processed) {
    Outcome outcome;
    std::set<std::string> done;
    // Reduced to paths, so a report matches whether it comes as a file URL or as a plain path.
    for (const std::string& entry : processed)
        done.insert(pathOf(entry));
    auto shredded = [&done](const std::string& entry) { return done.count(pathOf(entry)) != 0; };

    // Counted from the run's entries, not from the reports, so a report on something outside the
    // run adds nothing. This must come before the run's set is cleared.
    for (const std::string& entry : shred) {
        if (!shredded(entry)) continue;
        ++outcome.freedItems;
        if (auto size = shredFilePathAndSize.find(entry); size != shredFilePathAndSize.end())
            outcome.freedBytes += size->second;
    }
    for (auto it = shredFile.begin(); it != shredFile.end();) {
        // A file chosen while the run went on is not in the run's set and stays on the list
        // untouched.
        const bool inRun = shred.count(*it) != 0;
        if (inRun && shredded(*it)) {
            shredPicked.erase(*it);
            it = shredFile.erase(it);
            continue;
        }
        // A file that failed but is gone by now has nothing left to shred.
        if (inRun && !FileManager::defaultManager().itemExists(pathOf(*it))) {
            shredPicked.erase(*it);
            it = shredFile.erase(it);
            continue;
        }
        // A file with other names or that is a mount's root was kept out of the run; the user hears
        // of it all the same.
        if (inRun || keptFile(*it) != Kept::none) outcome.left.push_back(*it);
        ++it;
    }

    // A folder goes only when it was walked whole and every file in it was shredded; folders
    // chosen while the run went on are not part of it.
    std::vector<std::string> errorDict;
    for (const auto& [folder, files] : shredDict) {
        const auto run = shredFolders.find(folder);
        // A folder walked completely with no file in it passes too, as there is nothing to miss.
        // With three files and two reported it fails and stays.
        const bool whole = run != shredFolders.end() && run->second.complete && run->second.linked.empty() &&
                           run->second.mountedFiles.empty() &&
                           std::all_of(run->second.files.begin(), run->second.files.end(), shredded);
        if (!whole) errorDict.push_back(folder);
        // A folder chosen during the run has no walk recorded: it is kept from removal like the
        // others, but the user is not told that it was left.
        if (!whole && run != shredFolders.end()) outcome.left.push_back(folder);
    }
    // These were shredded whole but could not be removed, so they are reported besides the ones
    // above; the two groups do not overlap.
    for (const std::string& folder : cleanDirectory(errorDict))
        outcome.left.push_back(folder);
    shred.clear();
    shredFolders.clear();
    // Pairs with the start of the run. Without it the finished run would still be registered as
    // running beside later cleans.
    RunningKeepers::end(moduleIndex);
    return outcome;
}
