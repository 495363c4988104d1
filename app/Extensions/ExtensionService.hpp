#pragma once
// The back end of the Extensions module: lists the items of the extension folders its categories
// name, and switches one item off or on by having Warden move it between its folder and that
// folder's " Display" sibling. Nothing is deleted.
//
// The folder rule both ends share: an item is on while it lies in its extension folder and off
// while it lies in the sibling whose name is the folder's followed by " Display". Warden decides
// from the folder's name where an item goes; the application shows an item as off when the last
// component of its parent folder's URL string holds "%20Display".

#include "app/Category.hpp"
#include "app/Services.hpp"
#include "platform/foundation/URL.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DeleteFilesProgressProtocol;

class ExtensionService : public Services {
public:
    using Progress = std::function<void(const std::string& path, std::int64_t size)>;
    using ShowPercent = std::function<void(float)>;
    using Done = std::function<void()>;

    static constexpr std::int64_t moduleIndex = 10;

    // Scans every category of the module's entry and replaces them on the main queue, then calls
    // done there. Runs on the caller's thread (the global queue); every report is posted to the
    // main queue. The figure of the scan is the number of categories listed so far divided by 5;
    // showPercent hears by how much each folder listed raised it, so the steps add up to it.
    static void scan(Progress progress, ShowPercent showPercent, Done done);
    // What a scan's steps add up to for this many categories.
    static float percentTotal(std::size_t categories);

    // Asks Warden to move the one item at url to the other folder of its pair and returns at once.
    // The delegate hears of the outcome later, off the main queue. Called on the main thread.
    static void remove(const URL& url, std::shared_ptr<DeleteFilesProgressProtocol> delegate);

    // Whether the item at url is shown as switched off, by the folder rule.
    static bool isSwitchedOff(const URL& url);

    // After a move: the row whose URL is the one sent points at the item's new path, in whichever
    // category it is; no other row changes. The URL keeps the sent URL's trailing "/" for folders
    // and bundles. False when no row was sent.
    static bool repoint(std::vector<Category>& categories, const std::string& sentURL,
                        const std::string& newPath);

    // Where a switch request goes: the privileged channel, or a stand-in that a test scripts. An
    // empty function restores the channel. Main thread only.
    using WardenMoveFiles = std::function<void(const std::vector<std::string>& urls,
                                               const std::shared_ptr<DeleteFilesProgressProtocol>& delegate)>;
    static void setWardenMoveFiles(WardenMoveFiles handOff);
};
