#include "app/CleanManager.hpp"

#include "app/CleanProtocol.hpp"
#include "app/ModuleCleanService.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

CleanManager::CleanManager(std::int64_t moduleIndex, std::int64_t totalCategoryNumber,
                           std::shared_ptr<CleanProtocol> cleanService)
    : totalCategoryNumer(totalCategoryNumber), moduleIndex(moduleIndex),
      cleanService(std::move(cleanService)) {}

bool CleanManager::raiseCleanNumber() {
    std::lock_guard guard(mutex);
    if (cleanNumber >= totalCategoryNumer) return false;
    ++cleanNumber;
    return cleanNumber == totalCategoryNumer;
}

std::int64_t CleanManager::freedNumber() const {
    return commonCleanFileNumber + helperFileNumber - wardenFailedNumber;
}

std::int64_t CleanManager::freedSize() const {
    return commonCleanFileSize + helperFileSize - wardenFailedSize;
}

void CleanManager::processed(const std::string& url, std::int64_t) {
    auto self = shared_from_this();
    DispatchQueue::main().async([self, url] {
        std::int64_t size = 0;
        std::shared_ptr<CleanProtocol> screen;
        {
            std::lock_guard guard(self->mutex);
            auto it = self->allFilePathAndSize.find(url);
            if (it != self->allFilePathAndSize.end()) size = it->second;
            screen = self->cleanService;
        }
        if (screen) screen->progress(url, size);
    });
}

void CleanManager::finished(bool result, const std::vector<std::string>& errorFiles) {
    bool ended = false;
    {
        std::lock_guard guard(mutex);
        // Every list counts: one failed list makes the whole clean fail, and what failed is
        // still on disk, so it is neither freed nor dropped from the results.
        wardenResult = wardenResult && result;
        std::set<std::string> seen;
        for (const std::string& file : errorFiles) {
            if (!seen.insert(file).second) continue;
            wardenErrorFiles.push_back(file);
            if (!wardenFailedFiles.insert(file).second) continue;
            auto it = allFilePathAndSize.find(file);
            if (it == allFilePathAndSize.end()) continue;
            ++wardenFailedNumber;
            wardenFailedSize += it->second;
        }
        if (!errorFiles.empty()) wardenResult = false;
        if (cleanNumber < totalCategoryNumer) {
            ++cleanNumber;
            ended = cleanNumber == totalCategoryNumer;
        }
    }
    if (ended) endClean();
}

void CleanManager::endClean() {
    bool result = true;
    std::vector<std::string> errorFiles;
    {
        std::lock_guard guard(mutex);
        result = wardenResult;
        errorFiles = wardenErrorFiles;
    }
    auto self = shared_from_this();
    DispatchQueue::main().async([self, result, errorFiles = std::move(errorFiles)] {
        ModuleCleanService::updateModuleCategoryAndDetail(self);
        std::int64_t number = 0;
        std::int64_t size = 0;
        std::shared_ptr<CleanProtocol> screen;
        {
            std::lock_guard guard(self->mutex);
            number = self->freedNumber();
            size = self->freedSize();
            screen = self->cleanService;
        }
        ModuleCleanService::cleanDidEnd(self->moduleIndex);
        if (screen) screen->done(result, errorFiles, number, size);
    });
}

void CleanManager::installFail(const std::string& error) {
    {
        std::lock_guard guard(mutex);
        if (!loopFinished_) {
            // The pruning needs the loop's maps complete; it runs once the loop has stopped.
            pendingInstallErrors_.push_back(error);
            return;
        }
    }
    handleInstallFail(error);
}

void CleanManager::loopDidFinish() {
    std::vector<std::string> pending;
    {
        std::lock_guard guard(mutex);
        loopFinished_ = true;
        pending.swap(pendingInstallErrors_);
    }
    for (const std::string& error : pending)
        handleInstallFail(error);
}

void CleanManager::handleInstallFail(const std::string& error) {
    const std::string message = installErrorMessage(error);
    auto self = shared_from_this();
    DispatchQueue::main().async([self, message] {
        ModuleCleanService::wardenInstallError(self);
        std::int64_t number = 0;
        std::int64_t size = 0;
        std::shared_ptr<CleanProtocol> screen;
        {
            std::lock_guard guard(self->mutex);
            number = self->commonCleanFileNumber;
            size = self->commonCleanFileSize;
            screen = self->cleanService;
        }
        ModuleCleanService::cleanDidEnd(self->moduleIndex);
        if (screen) screen->installErrorAndDeleteFile(message, number, size);
    });
}

namespace {

// An optional leading sign, then decimal digits only; anything else, and a value beyond 64 bits,
// reads as 0.
std::int64_t decimalOrZero(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return 0;
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude > (limit - digit) / 10) return 0;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? static_cast<std::int64_t>(-magnitude) : static_cast<std::int64_t>(magnitude);
}

} // namespace

std::string CleanManager::installErrorMessage(const std::string& error) {
    const std::int64_t code = decimalOrZero(error);
    switch (code) {
    case 1000:
        return "A failure when referencing a bundle that doesn't exist";
    case 1001:
        return "A failure when trying to get the SecStaticCode for a bundle, but it is unsigned";
    case 1002:
        return "Unknown failure when calling SecStaticCodeCreateWithPath";
    case 1003:
        return "Unknown failure when calling SecCodeCopySigningInformation for a bundle";
    case 1010:
        return "Failure when calling SMJobBless";
    case 1020:
        return "Authorization was denied by the system when asking a user for authorization";
    case 1021:
        return "The user canceled a prompt for authorization";
    case 1022:
        return "Unable to prompt the user (interaction disallowed)";
    case 1023:
        return "Unknown failure when prompting the user for authorization";
    default:
        return "Unkown Error!";
    }
}
