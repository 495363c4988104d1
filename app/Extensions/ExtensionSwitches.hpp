#pragma once
// The switches of the Extensions rows: which items are being moved now, and what the end of a
// move does to the module table. A switch sends its item's URL once and stays disabled until the
// move has ended, so two clicks never send the same move twice; the end re-points the one row
// whose URL is the one sent, and a failed move changes nothing. Main thread only, apart from the
// request's own receiver, which hands the outcome to the main queue.

#include "platform/foundation/URL.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class ExtensionSwitches {
public:
    struct Outcome {
        // The URL string the request was sent with.
        std::string sentURL;
        bool moved = false;
        // Where the item is now, a plain path; empty unless moved.
        std::string newPath;
        // Warden could not be installed, and why.
        std::optional<std::string> installError;
        // Whether the item was switched off or on when the move was asked for.
        bool wasOff = false;
    };
    using Ended = std::function<void(const Outcome&)>;

    ExtensionSwitches();

    // Sends the move of the item at url unless one of it runs already (false, nothing sent). When
    // the move ends the module table is brought up to date, then `ended` runs, on the main queue.
    bool request(const URL& url, Ended ended);
    bool isMoving(const std::string& url) const;
    std::size_t movesRunning() const;

    // What the user is told of a move that did not happen, in the interface language that
    // `localized` looks texts up in (none: English); empty when it did.
    using Localized = std::function<std::string(const std::string& key)>;
    static std::string failureText(const Outcome& outcome, const Localized& localized = {});

private:
    // Shared with the receivers of the moves that run, which may end after the switches went.
    std::shared_ptr<std::set<std::string>> moving_;
};
