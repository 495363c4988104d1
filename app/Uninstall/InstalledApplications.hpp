#pragma once
// The bundles whose claims a scan honours before it offers an entry as an application's leftover:
// the applications installed, the bundle each running program lies in wherever it is, and the
// bundles inside each of them (helpers, login items, services), which claim for the application
// holding them. One bundle reached by two paths (a link on the way) is one application: each is
// known by its folder's device and inode, and only its first path counts.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Bundle;

class InstalledApplications {
public:
    // One claimant: what it goes by, and the application it claims for.
    struct Application {
        std::string identifier; // "" when none can be read
        std::string name;       // the bundle's folder name ("Foo.app"); "" for a bundle inside another
        std::string owner;      // "" for name: an offered application's name, else its Mac path
        const std::string& claimant() const { return owner.empty() ? name : owner; }
    };

    InstalledApplications();

    // Adds the bundle at a host path (or one already opened) and the bundles inside it, all
    // claiming for owner (the bundle's Mac path when empty). False, and nothing added, when
    // nothing is there or the folder is one added already.
    bool add(const std::string& hostPath, const std::string& owner = "");
    bool add(const Bundle& bundle, const std::string& owner);
    // Adds the outermost application bundle each program (a host path) lies in.
    void addRunning(const std::vector<std::string>& programs);

    // Every claimant added, once the bundles inside those added since the last call are found:
    // helpers on the global queue look into each from its add() on, and what none has begun is
    // looked into here.
    const std::vector<Application>& all();

private:
    using Identity = std::pair<std::uint64_t, std::uint64_t>; // device and inode
    struct Inner {
        Identity identity;
        std::string identifier; // "" when none can be read
    };
    struct Pending {
        std::string path;
        std::string claimant;
        std::vector<Inner> found;
    };
    // The looks not yet begun and those not yet over; shared with the helpers, which may outlive
    // this.
    struct Looks {
        std::mutex mutex;
        std::condition_variable finished;
        std::deque<std::shared_ptr<Pending>> waiting;
        std::size_t unfinished = 0;
        std::size_t helpers = 0;
    };
    // Looks into the waiting bundles until none waits; a helper then ends.
    static void lookInsideWaiting(Looks& looks, bool helper);
    // The bundles in the places of a bundle where it keeps those it brings along, and theirs.
    static void lookInside(const std::string& bundle, int depth, std::vector<Inner>& found);

    std::set<Identity> seen_;
    std::vector<Application> all_;
    std::vector<std::shared_ptr<Pending>> pending_; // added since the last all()
    std::shared_ptr<Looks> looks_;
};
