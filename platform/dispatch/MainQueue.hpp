#pragma once
// The main queue runs its work, in the order posted, on whichever thread drives it: Qt's GUI
// thread in the application, the process's run loop in the services, or a test that drains it.

#include <chrono>
#include <functional>

class MainQueue {
public:
    // Called once for every closure posted, on the posting thread, and at bind() once for every
    // closure already pending; the driver must arrange for one runOne() call on its thread for
    // each wake. Qt binds this to a queued call on the GUI thread. A runOne() beyond the wakes
    // finds nothing and does no harm. The waker must not post to the main queue nor call
    // bind()/unbind(). After unbind() returns it is not called again.
    using Waker = std::function<void()>;
    // The binding thread becomes the main thread.
    static void bind(Waker waker);
    static void unbind();

    // Runs the oldest pending closure, if any, on the calling thread. Returns false when nothing
    // was pending.
    static bool runOne();
    // Runs everything pending, including what the work itself posts, until the queue is empty.
    // Returns the number of closures run.
    static int drain();
    // Keeps running posted work until pred() holds or the timeout passes. Returns pred().
    static bool drainUntil(const std::function<bool()>& pred,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    // The plain run loop of the services: runs posted work on the calling thread until exit()
    // is called, then returns the code given to exit(). Work still pending stays queued. An exit()
    // that comes before run() makes run() return at once.
    static int run();
    static void exit(int code);

    // True on the thread that drives the queue: the binding thread, or else the first caller of
    // runOne(), drain(), drainUntil() or run().
    static bool isMainThread();
};
