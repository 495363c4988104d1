#pragma once
// Runs the main queue on Qt's GUI thread: every closure posted becomes one queued call of
// MainQueue::runOne() in the application's event loop.

class GuiMainQueue {
public:
    // Call once the QApplication exists, on its thread.
    static void bind();
    static void unbind();
};
