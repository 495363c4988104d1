#include "app/Privacy/QueryResult.hpp"

QueryResult::QueryResult(std::vector<std::string> columns) : columns_(std::move(columns)) {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        byName_[columns_[i]] = i;
}

std::optional<std::size_t> QueryResult::column(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    if (it == byName_.end()) return std::nullopt;
    return it->second;
}

std::string_view QueryResult::text(std::size_t row, std::size_t column) const {
    const std::size_t cell = row * columns_.size() + column;
    if (column >= columns_.size() || cell >= ends_.size()) return {};
    const std::size_t start = cell == 0 ? 0 : ends_[cell - 1];
    return std::string_view(texts_).substr(start, ends_[cell] - start);
}

std::optional<std::string_view> QueryResult::text(std::size_t row, std::string_view name) const {
    std::optional<std::size_t> c = column(name);
    if (!c) return std::nullopt;
    return text(row, *c);
}

void QueryResult::append(std::string_view value) {
    texts_.append(value);
    ends_.push_back(texts_.size());
}
