#pragma once
// What a worker thread does as it runs out of work and is about to wait. The process's allocator
// keeps, for each thread, what other threads freed of that thread's memory until the thread
// allocates again; a pool thread that goes idle after a scan would hold it for as long as it
// sleeps. The program that links the allocator sets the hook that hands such memory back; without
// one, going idle does nothing more.

namespace ThreadIdle {

using Hook = void (*)();

// Set once, as the program loads, before any pool starts.
void setHook(Hook hook);
// Called by a worker thread with no work left, before it waits, holding no lock.
void run();

} // namespace ThreadIdle
