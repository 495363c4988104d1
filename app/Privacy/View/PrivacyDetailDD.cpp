#include "app/Privacy/View/PrivacyDetailDD.hpp"

#include "app/PathText.hpp"
#include "app/Privacy/PrivacyService.hpp"
#include "app/Privacy/View/PrivacyCellView.hpp"
#include "app/UIInfo.hpp"
#include "platform/foundation/FileManager.hpp"

PrivacyDetailDD::PrivacyDetailDD(std::vector<std::shared_ptr<FolderInfo>> files)
    : DetailDD(std::move(files)) {}

bool PrivacyDetailDD::isWebAddress(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = text.substr(0, colon);
    return scheme == "http" || scheme == "https";
}

TableCellView* PrivacyDetailDD::outlineView(OutlineView& outlineView, TableColumn* viewFor,
                                            const OutlineItem& item) {
    const auto node = item.as<FolderInfo>();
    if (!node) return nullptr;
    // The detail outline's cell, filled as every outline fills it; what a browser record shows
    // otherwise is set over it.
    auto* cell = dynamic_cast<PrivacyCellView*>(DetailDD::outlineView(outlineView, viewFor, item));
    if (!cell) return nullptr;

    // Kind rows are named in the interface language; a record keeps the name its browser gave it.
    const std::string title = UIUtil::localizedString(node->name);
    if (cell->detailTitle) {
        cell->detailTitle->setStringValue(node->name == shortened(node->name) ? title : shortened(title));
        cell->detailTitle->setToolTipText(title);
    }

    // A store that could not be read shows why, and offers nothing to tick: its row, and the kind
    // row it is all of, keep their boxes off, whatever was ticked around them.
    const bool unread =
        PrivacyService::isUnreadableRecord(*node) ||
        (node->children.size() == 1 && PrivacyService::isUnreadableRecord(*node->children[0]));
    if (cell->detailCheck) {
        cell->detailCheck->setEnabled(!unread);
        if (unread) cell->detailCheck->setState(0);
    }

    const std::string path = node->url.path();
    const std::string address = node->url.absoluteString();
    if (!path.empty() && FileManager::defaultManager().fileExists(path)) {
        cell->show = true;
        cell->selectOpenFileKind = 1;
        cell->path = path;
    } else if (isWebAddress(address)) {
        cell->show = true;
        cell->selectOpenFileKind = 0;
        cell->path = address;
    } else if (isWebAddress(node->name)) {
        cell->show = true;
        cell->selectOpenFileKind = 0;
        cell->path = node->name;
    } else {
        cell->show = false;
    }
    if (cell->showFileBTN && !cell->show) cell->showFileBTN->setHidden(true);

    // A row titled with its file's name (a downloaded file) shows the folder that holds it.
    std::string shownPath = PathText::shown(path, std::string::npos);
    const std::size_t slash = shownPath.rfind('/');
    if (slash != std::string::npos && slash + 1 < shownPath.size() &&
        shownPath.substr(slash + 1) == node->name)
        shownPath = slash == 0 ? "/" : shownPath.substr(0, slash);
    cell->detailPath->setStringValue(shownPath);
    cell->detailPath->setToolTipText(shownPath);

    UIUtil::setTextAttribute(*cell->detailPath, UIInfo::nsMyUI("table_size_font"));
    UIUtil::setTextAttribute(*cell->detailDate, UIInfo::nsMyUI("table_size_font"));
    return cell;
}
