#pragma once
// A block of whole pages taken straight from the system, and handed back to it when the block
// goes, from whichever thread lets it go. For data that is made on some threads and outlives
// them: kept apart from the allocator's pages, it does not pin the short-lived objects around it.

#include <cstddef>

class PageBlock {
public:
    // At least `bytes`, rounded up to whole pages; throws std::bad_alloc when the system refuses.
    explicit PageBlock(std::size_t bytes);
    ~PageBlock();
    PageBlock(PageBlock&& other) noexcept;
    PageBlock& operator=(PageBlock&& other) noexcept;
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};
