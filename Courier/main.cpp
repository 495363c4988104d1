// Courier, the relay service inside the application bundle. It is reachable only through the
// socket pair of the Tidvel that started it.

#include "Courier/Courier.hpp"
#include "platform/dispatch/MainQueue.hpp"

#include <cstdio>
#include <memory>

std::shared_ptr<ServiceDelegate> delegate;
std::optional<XPCListener> listener;

int main() {
    delegate = std::make_shared<ServiceDelegate>();
    listener = XPCListener::service();
    if (!listener->isValid()) {
        std::fprintf(stderr, "Courier: runs only as the service of its application\n");
        return 1;
    }
    listener->setDelegate(delegate);
    listener->resume();
    return MainQueue::run();
}
