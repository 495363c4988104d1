#pragma once
// The Shredder's list: the files and folders inside the home folder that the user has picked, and
// the run that has Warden overwrite every file of it once and remove it.
//
// Every item is held in one form from the open panel to Warden and back: its file URL string (a
// folder's ending in "/"), so what Warden reports matches what was sent by string equality and a
// "%" in a name is decoded exactly once, by Warden. A picked item is taken at its real path, with
// every link on the way resolved; an item that is itself a link, or that lies outside the home
// folder once resolved, is refused, since Warden overwrites what a path leads to with root's rights.
//
// A chosen folder is walked again when a run starts, so a file put into it after it was chosen is
// overwritten too; only what Warden reports processed counts as shredded, and a folder is removed
// only once everything in it was. What could not be shredded or removed stays on the list.
//
// A file with other names (hard links) is never shredded: overwriting it would empty the names
// the user never picked. Nor is a file that is the root of a mount (another file mounted over its
// name): overwriting it would destroy that other file. Either stays on the list, or in its
// folder, and its row says why.
//
// The list and the run's bookkeeping are read and changed on the main queue only; the walks and
// the sizing run on the global queue.

#include "app/Services.hpp"
#include "platform/foundation/ItemStamp.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CleanProtocol;
class DeleteFilesProgressProtocol;
class URL;

class ShredService : public Services {
public:
    ShredService() = delete;

    static constexpr std::int64_t moduleIndex = 9;

    // The regular files found below a folder, as file URL strings, and whether the walk read every
    // folder below it.
    struct FolderListing {
        std::set<std::string> files;
        // What the walk saw of each of `files`, so Warden shreds only those.
        std::map<std::string, ItemStamp> stamps;
        bool complete = true;
        // The regular files with other names, which are not in `files`: never shredded.
        std::set<std::string> linked;
        // The regular files that are the roots of mounts, which are not in `files`: never shredded.
        std::set<std::string> mountedFiles;
        // The folders below it that are other mounts, left out (see MountsLeftOut): nothing in
        // them is shredded, and the folder holding them stays.
        std::set<std::string> mounts;
    };

    // What a picked item is once its links are resolved.
    enum class Pick { inside, outside, home, link, missing };
    struct Picked {
        Pick pick = Pick::missing;
        // The file URL string of the item's real path (a folder's ending in "/"); for a missing
        // item the URL as given.
        std::string url;
    };

    // The entries of the run in flight: every file it handed to Warden.
    static std::set<std::string> shred;
    // The chosen files.
    static std::set<std::string> shredFile;
    // The chosen folders, each with the files found in it when it was last walked.
    static std::map<std::string, std::set<std::string>> shredDict;
    // The bytes of every entry handed to Warden, taken just before it was sent.
    static std::map<std::string, std::int64_t> shredFilePathAndSize;
    // How many files with other names each chosen folder held when it was last walked.
    static std::map<std::string, std::size_t> shredLinked;
    // How many folders that are other mounts each chosen folder held when it was last walked.
    static std::map<std::string, std::size_t> shredMounts;
    // How many files that are the roots of mounts each chosen folder held when it was last walked.
    static std::map<std::string, std::size_t> shredMountedFiles;
    // The chosen folders of the run in flight, as walked when it started.
    static std::map<std::string, FolderListing> shredFolders;
    // What each chosen file and folder was when it was picked: a run hands Warden a file only as
    // the one picked, or one listed from the folder picked.
    static std::map<std::string, ItemStamp> shredPicked;
    // Add passes still walking what they were given; the Shred button waits for them.
    static int sizing;

    // The item behind a file URL string, tested against the home folder. Any thread.
    static Picked pickedItem(const std::string& url);
    // The regular files below a folder at any depth, hidden ones and package contents included;
    // links are not followed and not taken, nor what is neither a file nor a folder. Any thread.
    // Files with other names and files that are the roots of mounts are listed apart, and folders
    // that are other mounts are not walked.
    static FolderListing listFolder(const std::string& folderURL);

    // Adds one picked item (a file URL string) unless it is refused: outside the home folder, a
    // link, missing, chosen already, or inside or around a chosen item. True and "" when added;
    // false and the message to show otherwise. A folder's files are taken from `listing` when given
    // (walked off the main queue), else walked here.
    static std::pair<bool, std::string> addFileOrDict(const std::string& url,
                                                      std::optional<FolderListing> listing = std::nullopt);
    // The row's entry leaves the list: rows 0 to F-1 the chosen files, then the chosen folders.
    static void removeFileOrDirectory(std::int64_t index);
    // Why a row's entry is not shredded, or not wholly: a file with other names or that is the
    // root of a mount, a folder holding such files or other mounts; "" when nothing keeps it.
    // Main queue.
    static std::string heldBackMessage(const std::string& entry);
    // What keeps the file behind an entry from being shredded, as it is now.
    enum class Kept { none, otherNames, mount };
    static Kept keptFile(const std::string& entry);
    // The path of a row's entry, in the same order; "" for a row outside the list.
    static std::string entryOfRow(std::int64_t index);
    static std::int64_t numberOfRows();

    // Starts a run over the list as it is now and returns at once: the folders are walked again
    // and every file is sized and stamped on the global queue, then handed to Warden as one
    // shred, the delegate receiving Warden's reports. A chosen file goes with what it is now while
    // it is still the one picked, and with what it was when picked otherwise, so Warden leaves it;
    // a folder's files go with the folder as it was picked. What other cleans running now keep or
    // take is left, as the module cleans leave it (see RunningKeepers): a chosen file stays on the
    // list, a chosen folder keeps every file in it. A run with no file ends at once with
    // finished(true), one whose files are all left with finished(false) and the entries left.
    static void shredWithDelegate(std::shared_ptr<CleanProtocol> delegate);
    // The bytes of an item: a file's size, a folder's total below it; 0 when it cannot be read.
    static std::int64_t getSize(const URL& url);

    // Removes the chosen folders from disk with this process's rights, except those named in
    // errorDict, which stay chosen. A folder that still holds a regular file is not removed (that
    // file was not shredded). Returns the folders that could not be removed; they stay chosen.
    static std::vector<std::string>
    cleanDirectory(const std::optional<std::vector<std::string>>& errorDict = std::nullopt);

    // How a run ended, once Warden's reports are in.
    struct Outcome {
        std::int64_t freedItems = 0;
        std::int64_t freedBytes = 0;
        // The run's files that were not reported shredded and the run's folders still on the
        // list: what the user must be told of.
        std::vector<std::string> left;
    };
    // Settles the list after a run: what Warden reported processed is counted as freed and
    // leaves the list, a folder whose every file was shredded (and that holds none now) is
    // removed, the rest stays chosen. Empties the run's bookkeeping.
    static Outcome settle(const std::set<std::string>& processed);

    // "You can only select files or directories in '<home>'" in the interface language.
    static std::string outsideHomeMessage();
    // The same refusal for a pick outside another folder, named as given.
    static std::string outsideMessage(const std::string& folder);
    // The refusal of the home folder itself, which lies in no home folder and is not outside one.
    static std::string homeItselfMessage();
    // The numbers of chosen files and of chosen folders.
    static std::pair<std::size_t, std::size_t> counts() { return {shredFile.size(), shredDict.size()}; }

    // Where a run's list goes, each entry with its ShredStamp's text: Warden through the privileged
    // chain unless a test stands in; an empty one restores Warden.
    using WardenShredFiles =
        std::function<void(const std::vector<std::string>& urls, const std::vector<std::string>& stamps,
                           const std::shared_ptr<DeleteFilesProgressProtocol>& delegate)>;
    static void setWardenShredFiles(WardenShredFiles handOff);

    // The plain path of an entry, a file URL string or a path.
    static std::string pathOf(const std::string& entry);
};
