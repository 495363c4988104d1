/*
 * Keeps a mutex-guarded list of observers, each known by its token, and delivers a post by copying
 * the matching ones and then calling them one by one without the lock.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter() {
    // Made on first use; the language makes that initialisation thread-safe.
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* object,
                                                          Observer observer) {
    std::lock_guard lock(mutex_);
    const Token token = next_++;
    // The shared pointer keeps the callable alive while a post runs it, even if the observer
    // removes itself meanwhile.
    entries_.push_back(
        Entry{token, std::move(name), object, std::make_shared<Observer>(std::move(observer))});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const std::string& name, const void* object,
                              std::optional<PropertyList> userInfo) {
    post(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    // Observers run outside the lock so that they may post, add or remove in turn.
    std::vector<std::pair<Token, std::shared_ptr<Observer>>> targets;
    {
        // The copy fixes who may be called, in order of registration: an observer added during
        // delivery waits for the next post.
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_) {
            // A post without a sender reaches just the observers that named none.
            if (e.name == notification.name && (!e.object || e.object == notification.object))
                targets.emplace_back(e.token, e.observer);
        }
    }
    for (auto& [token, observer] : targets) {
        bool stillThere = false;
        {
            std::lock_guard lock(mutex_);
            stillThere = std::any_of(entries_.begin(), entries_.end(),
                                     [t = token](const Entry& e) { return e.token == t; });
        }
        // An observer removed by an earlier one during this post is not called.
        if (stillThere && *observer) (*observer)(notification);
    }
}
