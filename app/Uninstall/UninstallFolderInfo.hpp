#pragma once
// The finders of the Uninstall module: the applications offered at the top of the applications
// folder, and the leftovers of one application among the top-level entries of twelve Library
// folders. Every operation reads the file system afresh on the caller's thread (a scan lists the
// Library folders once, through libraryListing) and never fails: a folder that cannot be read
// contributes nothing.
//
// Folders are named as on the Mac ("/Applications"); what is read is the host folder that stands
// for each (HostPaths), and the leftover paths returned are host paths.

#include "app/FolderInfo.hpp"
#include "app/Uninstall/InstalledApplications.hpp"
#include "app/Uninstall/UninstallFolderListing.hpp"

#include <set>
#include <string>
#include <vector>

class UninstallFolderInfo : public FolderInfo {
public:
    // Each path at most once; callers give no meaning to the order.
    using MatchSet = std::set<std::string>;

    // The twelve Library folders a leftover may lie in: five local, five of the user, the user's
    // Application Support folder, and the shared users' folder last.
    static std::vector<std::string> getLibraryPaths();
    // The names (not paths) of the visible top-level entries of the applications folder that hold
    // ".app" and are not on the never-offered list, in listing order.
    static std::vector<std::string> getAppPaths();
    // Adds the other applications installed, which claim their leftovers though none is offered:
    // those at the top of the applications folder that getAppPaths() leaves out, those in its
    // folders (a suite's), and those in the user's own Applications folder. A link there that
    // leads to a bundle adds the bundle where it lies; one that leads to a folder adds the
    // bundles at that folder's top and those its links lead to.
    static void otherInstalledApplications(InstalledApplications& into);
    // The identifiers, lower-cased, that more than one of the applications given claim for:
    // two copies of one application, whose data is the same.
    static std::set<std::string>
    sharedIdentifiers(const std::vector<InstalledApplications::Application>& apps);
    // The items of the browser's fixed leftover list that exist, in list order.
    static std::vector<std::string> getChromeInfoList();
    // The leftovers of the application appName in the Mac folder appPath, found by its bundle
    // identifier and by its name without ".app". Nothing when no bundle is there, nor while another
    // installed application has the same identifier.
    static MatchSet matchAppInfoList(const std::string& appPath, const std::string& appName);
    // The same among the Library folders as listed once for a whole scan (libraryListing), for the
    // application of that identifier (empty for none) and name. An entry found by containment
    // that holds a longer key of another application of the listing, or is named exactly another
    // one's longer identifier, letter case aside, is that one's, not this one's; so is an entry
    // named exactly as a key that another application of the listing goes by too.
    // In the shared users' folder only an entry named as a key, letter case aside, is a leftover,
    // and only when no other application of the listing has that key.
    static MatchSet matchAppInfoList(const UninstallFolderListing& listing,
                                     const std::string& bundleIdentifier, const std::string& appName);
    // The twelve Library folders listed, ready for the keys of the applications given; every one
    // of them claims what is its own for its claimant (a name of getAppPaths(), or another
    // application's Mac path), letter case aside.
    static UninstallFolderListing libraryListing(const std::vector<InstalledApplications::Application>& apps);
    // The same in two steps, so the folders can be read while the applications are still being
    // looked into: the twelve folders listed, then the claims of the applications given.
    static UninstallFolderListing libraryListing();
    static void claimFor(UninstallFolderListing& listing,
                         const std::vector<InstalledApplications::Application>& apps);
    // The visible top-level entries of a folder whose name equals the key (equalORContain) or
    // holds the key followed by "." (otherwise).
    static MatchSet matchesForFileName(const std::string& fileName, const std::string& path,
                                       bool equalORContain);
    // The visible top-level entries of a folder whose name holds the key.
    static MatchSet extraMatchesForFileName(const std::string& fileName, const std::string& path);

    // The keys of an application in the order searched: the identifier, then the name key. A key
    // that would be empty is left out, since the empty text is found in every name.
    static std::vector<std::string> keysFor(const std::string& bundleIdentifier, const std::string& appName);
};
