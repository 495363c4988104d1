/*
 * Indexes paths by 64-bit hash so that a search visits only the branches that can hold a close
 * match. The first put makes the root, and later ones descend by distance until they meet an equal
 * hash or a free slot. A query starts at the same root, follows a range of distances at each node
 * and flags the nodes it returns.
 */
#include "app/Similar/BKTreeService.hpp"

#include <algorithm>
#include <bit>

BKTreeService::Node::Node(std::uint64_t term, std::string name) : value(term), name(std::move(name)) {}

// Walks down without recursion: a tree of near-identical photos can be deep.
void BKTreeService::Node::add(std::uint64_t term, const std::string& name) {
    Node* node = this;
    for (;;) {
        const int d = calculateHamming(node->value, term);
        if (d == 0) {
            // Whole paths are compared: "/p/a.jpg" is another photo than "/p/a.jpg 2.jpg".
            if (node->name != name &&
                std::find(node->sameName.begin(), node->sameName.end(), name) == node->sameName.end())
                node->sameName.push_back(name);
            return;
        }
        // Every hash below children[d] differs from this node's value in exactly d bits, which the
        // pruning in query relies on. A new key starts as an empty pointer and is filled at once,
        // so no null child stays in the map.
        auto& child = node->children[d];
        if (!child) {
            child = std::make_unique<Node>(term, name);
            return;
        }
        node = child.get();
    }
}

void BKTreeService::Node::query(std::uint64_t term, const std::string&, int threshold,
                                std::unordered_set<std::string>& results) {
    std::vector<Node*> pending{this};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        const int d = calculateHamming(node->value, term);
        // A chosen node adds nothing more, but its children are still searched because they may
        // not be chosen yet.
        if (d <= threshold && !node->hasChoose) {
            results.insert(node->name);
            results.insert(node->sameName.begin(), node->sameName.end());
            node->hasChoose = true;
        }
        // A match can only sit under a key within threshold of d: with d 10 and threshold 3, keys
        // 7 to 13 are followed. The floor is 1 because equal hashes never become children.
        const int lower = std::max(d - threshold, 1);
        const int upper = d + threshold;
        for (auto it = node->children.lower_bound(lower); it != node->children.end() && it->first <= upper;
             ++it)
            pending.push_back(it->second.get());
    }
}

void BKTreeService::put(std::uint64_t term, const std::string& name) {
    if (!root)
        root = std::make_unique<Node>(term, name);
    else
        root->add(term, name);
}

std::unordered_set<std::string> BKTreeService::query(std::uint64_t term, const std::string& name,
                                                     int threshold) {
    std::unordered_set<std::string> results;
    if (root) root->query(term, name, threshold, results);
    return results;
}

void BKTreeService::nodeCount(const Node& node) {
    std::vector<const Node*> pending{&node};
    while (!pending.empty()) {
        const Node* current = pending.back();
        pending.pop_back();
        if (current->children.empty()) count += static_cast<std::int64_t>(current->sameName.size());
        for (const auto& [key, child] : current->children) {
            count += 1 + static_cast<std::int64_t>(child->sameName.size());
            pending.push_back(child.get());
        }
    }
}

int BKTreeService::calculateHamming(std::uint64_t pic1, std::uint64_t pic2) {
    // The XOR leaves a one for each differing bit: 1011 and 0010 give 1001, a distance of 2.
    return std::popcount(pic1 ^ pic2);
}

std::unique_ptr<BKTreeService>
BKTreeService::mkBKTree(const std::unordered_map<std::string, std::uint64_t>& elems) {
    auto tree = std::make_unique<BKTreeService>();
    // The map's order is unspecified and so is the tree's shape, but which paths lie within a
    // threshold does not depend on it.
    for (const auto& [name, term] : elems)
        tree->put(term, name);
    return tree;
}
