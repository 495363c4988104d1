#pragma once
// What the clean engine tells the module screen that started a clean. The engine calls these on
// the main queue only; the inherited callbacks are those of a privileged request.

#include "Warden/HelperProtocol.hpp"

#include <cstdint>
#include <string>
#include <vector>

class CleanProtocol : public DeleteFilesProgressProtocol {
public:
    // One item is done: its path (removed here) or its URL text (reported by Warden), and its bytes.
    virtual void progress(const std::string& text, std::int64_t size) = 0;
    virtual void showPercent(float percent) = 0;
    // How many items the clean has removed so far, told while they go, ahead of their progress
    // reports; it never falls, and never counts more items than progress() will name.
    virtual void showRemoved(std::int64_t number) { (void)number; }
    // Told just before done(), when the clean left items because they are no longer what the
    // scan listed (or, for a copy, the copy kept of it is not): their URL texts, which done()
    // names among the items that did not go.
    virtual void changedSinceScan(const std::vector<std::string>& urls) { (void)urls; }
    // The clean has ended: whether every item went, the items that did not, and the number and
    // bytes of what was freed.
    virtual void done(bool result, const std::vector<std::string>& errorFiles, std::int64_t number,
                      std::int64_t size) = 0;
    // Warden could not be installed: why, and the number and bytes removed with the user's rights.
    virtual void installErrorAndDeleteFile(const std::string& message, std::int64_t number,
                                           std::int64_t size) = 0;
};
