/*
 * Lists the items of the extension folders off the main queue and passes on the requests to move
 * one. A scan works on its own copy of the module's categories, taken and put back on the main
 * queue, so the scanning thread never touches the table itself. A removal only sends its request;
 * once the move has ended, repoint gives the matching row its new path, and isSwitchedOff works
 * out the state from the URL it is given.
 */
#include "app/Extensions/ExtensionService.hpp"

#include "app/AppModuleService.hpp"
#include "app/FolderInfo.hpp"
#include "app/JunkFile/JunkFileService.hpp"
#include "app/MainQueueReporter.hpp"
#include "platform/dispatch/DispatchQueue.hpp"

#include <cmath>
#include <optional>

namespace {

// The figure counts whole categories; a category's folder steps are fractions of one that may
// add up to a hair below it in single precision.
constexpr float wholeTolerance = 1e-4f;
constexpr float categoriesPerWhole = 5.0f;

ExtensionService::WardenMoveFiles& handOff() {
    static ExtensionService::WardenMoveFiles moveFiles;
    return moveFiles;
}

// The last component of a URL string without its own trailing "/".
std::string_view withoutLastComponent(std::string_view text) {
    while (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    const auto slash = text.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : text.substr(0, slash);
}

} // namespace

void ExtensionService::scan(Progress progress, ShowPercent showPercent, Done done) {
    // The table is written on the main queue only, so the copy is taken there.
    std::vector<Category> categories;
    DispatchQueue::main().sync([&categories] {
        auto& modules = AppModuleService::appModules();
        if (static_cast<std::size_t>(moduleIndex) < modules.size() && modules[moduleIndex].categories)
            categories = *modules[moduleIndex].categories;
    });

    // Touched on the main queue only, where the folder scan delivers its steps.
    struct Running {
        float steps = 0;
        float figure = 0;
    };
    // Shared, because steps posted to the main queue may still arrive after this function has
    // returned.
    auto running = std::make_shared<Running>();
    const ShowPercent showPercents = [showPercent, running](float step) {
        running->steps += step;
        // Steps that add up to 0.99999 truncate to 1 thanks to the tolerance, so the figure
        // becomes 0.2; at 0.5 it is still 0 and the rise reported is 0.
        const float figure = std::trunc(running->steps + wholeTolerance) / categoriesPerWhole;
        const float rise = figure - running->figure;
        running->figure = figure;
        if (showPercent) showPercent(rise);
    };

    for (Category& category : categories)
        JunkFileService::scanFolder(category, progress, showPercents);

    // Queued behind the reports that the loop has posted, so done runs after them.
    DispatchQueue::main().async([categories = std::move(categories), done]() mutable {
        auto& modules = AppModuleService::appModules();
        if (static_cast<std::size_t>(moduleIndex) < modules.size())
            modules[moduleIndex].categories = std::move(categories);
        if (done) done();
    });
}

float ExtensionService::percentTotal(std::size_t categories) {
    return static_cast<float>(categories) / categoriesPerWhole;
}

void ExtensionService::remove(const URL& url, std::shared_ptr<DeleteFilesProgressProtocol> delegate) {
    const std::vector<std::string> urls{url.absoluteString()};
    if (handOff())
        handOff()(urls, delegate);
    else
        FolderInfo::wardenMoveFiles(urls, std::move(delegate));
}

bool ExtensionService::isSwitchedOff(const URL& url) {
    const std::string_view parent = withoutLastComponent(url.absoluteString());
    const auto slash = parent.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? parent : parent.substr(slash + 1);
    return last.find("%20Display") != std::string_view::npos;
}

bool ExtensionService::repoint(std::vector<Category>& categories, const std::string& sentURL,
                               const std::string& newPath) {
    // Only an absolute path is accepted; with anything else the rows keep their URLs.
    if (newPath.empty() || newPath.front() != '/') return false;
    const bool directory = !sentURL.empty() && sentURL.back() == '/';
    bool changed = false;
    for (Category& category : categories) {
        for (const auto& row : category.files) {
            if (!row || row->url.absoluteString() != sentURL) continue;
            // The row object itself is changed, so whoever shares it sees the new URL.
            row->url = URL::fileURLWithPath(newPath, directory);
            changed = true;
        }
    }
    return changed;
}

void ExtensionService::setWardenMoveFiles(WardenMoveFiles moveFiles) {
    handOff() = std::move(moveFiles);
}
