#pragma once
// The difference hashes of one similar-image scan, kept as a Burkhard-Keller tree over the Hamming
// distance so that finding the photos near one photo skips every subtree the triangle inequality
// rules out. Queries consume the tree: a node once returned is never returned again, so each photo
// lands in at most one group. The tree holds no lock: puts run on one serial queue, queries after
// the last put on another, one at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class BKTreeService {
public:
    class Node {
    public:
        Node(std::uint64_t term, std::string name);

        void add(std::uint64_t term, const std::string& name);
        // Extends results with the paths of every node not yet chosen within threshold of term,
        // and marks those nodes chosen. The name plays no part in the search.
        void query(std::uint64_t term, const std::string& name, int threshold,
                   std::unordered_set<std::string>& results);

        std::uint64_t value;
        std::string name;
        // Later paths whose hash equals value exactly, in the order they were put.
        std::vector<std::string> sameName;
        // Keyed by the child's distance from value, never 0.
        std::map<int, std::unique_ptr<Node>> children;
        bool hasChoose = false;
    };

    BKTreeService() = default;

    void put(std::uint64_t term, const std::string& name);
    std::unordered_set<std::string> query(std::uint64_t term, const std::string& name, int threshold);
    // Adds to count the paths held below node (its own name aside).
    void nodeCount(const Node& node);

    static int calculateHamming(std::uint64_t pic1, std::uint64_t pic2);
    static std::unique_ptr<BKTreeService>
    mkBKTree(const std::unordered_map<std::string, std::uint64_t>& elems);

    std::unique_ptr<Node> root;
    std::int64_t count = 0;
};
