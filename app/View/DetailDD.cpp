/*
 * Keeps the full list of top-level nodes and a shown list built from it, and answers the outline's
 * questions from the shown one. reloadData runs through searchFiles, and that through sort, so a
 * new list picks up the stored keyword and order. Deeper rows come straight from a node's
 * children, neither filtered nor sorted. None of these three steps tells the outline to reload, so
 * the caller has to do that afterwards.
 */
#include "app/View/DetailDD.hpp"

#include "app/PathText.hpp"
#include "app/UIInfo.hpp"
#include "app/View/CustomHighlineRowView.hpp"
#include "app/View/DetailCellView.hpp"
#include "app/View/UIUtil.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/foundation/Locale.hpp"

#include <algorithm>
#include <compare>

namespace {

constexpr std::size_t detailUnits = 40;

// Bytes of the UTF-8 character at i; a byte that starts no valid character stands alone.
std::size_t sequenceLength(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so three;
    // 0xF0 >> 3 is 30, so four.
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A character cut off by the end of the text counts as one byte, which keeps the reads below
    // in range.
    if (i + len > s.size()) return 1;
    for (std::size_t k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 1;
    }
    return len;
}

} // namespace

std::string DetailDD::shortened(const std::string& text) {
    return shortened(text, detailUnits);
}

std::string DetailDD::shortened(const std::string& text, std::size_t cutUnits) {
    std::size_t units = 0;
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = sequenceLength(text, i);
        // Characters beyond the basic plane take two UTF-16 units.
        units += len == 4 ? 2 : 1;
        // Remembers where the first character that passes the limit starts. With 39 ASCII letters
        // and then a four-byte character, units goes from 39 to 41, so at a limit of 40 the cut is
        // at byte 39.
        if (units > cutUnits && cut == std::string::npos) cut = i;
        i += len;
    }
    return units > cutUnits ? text.substr(0, cut) + "..." : text;
}

DetailDD::DetailDD(std::vector<std::shared_ptr<FolderInfo>> files) : files(std::move(files)) {
    dateFormatter.dateFormat = "yyyy-MM-dd HH:mm";
}

void DetailDD::reloadData(const std::vector<std::shared_ptr<FolderInfo>>& newFiles) {
    files = newFiles;
    searchFiles(keywords);
}

void DetailDD::searchFiles(const std::string& text) {
    // Stored even when empty, so the next reloadData repeats the same search.
    keywords = text;
    if (text.empty()) {
        filterFiles = files;
        if (sortedBy) sort(sortedBy->first, sortedBy->second);
        return;
    }
    filterFiles.clear();
    for (const auto& node : files) {
        if (node && Locale::localizedCaseInsensitiveContains(node->name, text)) filterFiles.push_back(node);
    }
    if (sortedBy) sort(sortedBy->first, sortedBy->second);
}

void DetailDD::sort(const std::string& sortDirection, const std::string& sortby) {
    const bool ascending = sortDirection == "ascending";
    using Node = std::shared_ptr<FolderInfo>;
    std::function<bool(const Node&, const Node&)> less;
    if (sortby == "name") {
        less = [](const Node& a, const Node& b) { return a->name < b->name; };
    } else if (sortby == "size") {
        less = [](const Node& a, const Node& b) { return a->size < b->size; };
    } else if (sortby == "date") {
        // A total order, so a date that is not a number cannot break the sort.
        less = [](const Node& a, const Node& b) {
            return std::strong_order(a->date.timeIntervalSince1970, b->date.timeIntervalSince1970) < 0;
        };
    } else {
        // An unknown key leaves before sortedBy is written, so the last valid order stays in
        // force.
        return;
    }
    // searchFiles passes references into sortedBy itself; make_pair copies both strings before the
    // assignment replaces them.
    sortedBy = std::make_pair(sortDirection, sortby);
    std::vector<Node> sorted = filterFiles;
    // Descending swaps the arguments instead of negating less, since a negated test would call
    // equal items smaller both ways, which the sort does not allow. Being stable, it leaves equal
    // keys in their earlier order either way.
    if (ascending)
        std::stable_sort(sorted.begin(), sorted.end(), less);
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const Node& a, const Node& b) { return less(b, a); });
    filterFiles = std::move(sorted);
}

std::int64_t DetailDD::outlineViewNumberOfChildrenOfItem(OutlineView&, const OutlineItem& item) {
    if (item.isNone()) return std::int64_t(filterFiles.size());
    if (auto node = item.as<FolderInfo>()) return std::int64_t(node->children.size());
    return 0;
}

OutlineItem DetailDD::outlineViewChild(OutlineView&, std::int64_t child, const OutlineItem& ofItem) {
    // An item that holds no FolderInfo, such as the root, takes its children from the filtered top
    // level. An index out of range gives an empty item.
    const auto node = ofItem.as<FolderInfo>();
    const auto& list = node ? node->children : filterFiles;
    if (child < 0 || std::size_t(child) >= list.size()) return {};
    return OutlineItem::of(list[std::size_t(child)]);
}

bool DetailDD::outlineViewIsItemExpandable(OutlineView&, const OutlineItem& item) {
    const auto node = item.as<FolderInfo>();
    return node && !node->children.empty();
}

OutlineItem DetailDD::outlineViewObjectValueFor(OutlineView&, TableColumn*, const OutlineItem& byItem) {
    if (byItem.as<FolderInfo>()) return byItem;
    auto placeholder = std::make_shared<FolderInfo>(0, "Empty", ImageHandle(), 0, ColorState::white(), false,
                                                    Date::distantPast());
    if (auto url = URL::string("file://~/_emptyFile")) placeholder->url = *url;
    return OutlineItem::of(std::move(placeholder));
}

double DetailDD::outlineViewHeightOfRowByItem(OutlineView&, const OutlineItem&) {
    return 46;
}

TableCellView* DetailDD::outlineView(OutlineView& outlineView, TableColumn*, const OutlineItem& item) {
    const auto node = item.as<FolderInfo>();
    if (!node) return nullptr;
    // The cast gives null for a cell of another class, and the row then gets no view.
    auto* cell = dynamic_cast<DetailCellView*>(outlineView.makeView(cellIdentifier, this));
    if (!cell) return nullptr;

    // Title and check box may be missing from a kind of cell; icon, size, path and date are used
    // unchecked, so it must connect them.
    cell->detailImage->setImage(Image::fromHandle(node->icon));
    cell->detailSize->setStringValue(bytesFormatter.string(node->size));
    if (cell->detailTitle) {
        cell->detailTitle->setStringValue(shortened(node->name));
        cell->detailTitle->setToolTipText(node->name);
    }
    // A cell without a check box shows no tick.
    if (cell->detailCheck) cell->detailCheck->setState(node->checked);
    // The user knows the item by its Mac path; Reveal needs the path on this host.
    const std::string path = node->url.path();
    // The field cuts it in the middle to its width.
    cell->detailPath->setStringValue(PathText::shown(path, std::string::npos));
    cell->path = path;
    cell->detailPath->setToolTipText(PathText::shown(path, std::string::npos));
    cell->detailDate->setStringValue(dateFormatter.string(node->date));

    if (cell->detailTitle) UIUtil::setTextAttribute(*cell->detailTitle, UIInfo::nsMyUI("table_title_font"));
    UIUtil::setTextAttribute(*cell->detailSize, UIInfo::nsMyUI("table_size_font"));
    UIUtil::setTextAttribute(*cell->detailPath, UIInfo::nsMyUI("table_path_font"));
    UIUtil::setTextAttribute(*cell->detailDate, UIInfo::nsMyUI("table_date_font"));
    return cell;
}

bool DetailDD::outlineViewIsGroupItem(OutlineView&, const OutlineItem&) {
    return false;
}

bool DetailDD::outlineViewShouldSelectItem(OutlineView&, const OutlineItem& item) {
    // The handler runs while the outline is still asking, before the answer is returned; selection
    // is allowed with or without it.
    if (selectDetailEvent) {
        if (const auto node = item.as<FolderInfo>()) selectDetailEvent(node->url);
    }
    return true;
}

std::unique_ptr<TableRowView> DetailDD::outlineViewRowViewForItem(OutlineView&, const OutlineItem&) {
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor("main_table_select_color"));
    return rowView;
}
