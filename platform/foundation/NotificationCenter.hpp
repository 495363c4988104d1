#pragma once
// Named notifications, delivered at once on the posting thread, before post() returns, to every
// observer registered for the name (and for the sender, when the observer named one) at the time
// of the post. Observers may add or remove observers from within a delivery.

#include "platform/foundation/PropertyList.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct Notification {
    std::string name;
    // The sender, compared by identity only.
    const void* object = nullptr;
    std::optional<PropertyList> userInfo;
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Observes the name from the given sender, or from any sender for nullptr.
    Token addObserver(std::string name, const void* object, Observer observer);
    void removeObserver(Token token);

    void post(const std::string& name, const void* object = nullptr,
              std::optional<PropertyList> userInfo = std::nullopt);
    void post(const Notification& notification);

private:
    struct Entry {
        Token token;
        std::string name;
        const void* object;
        std::shared_ptr<Observer> observer;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    Token next_ = 1;
};
