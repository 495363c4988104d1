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

    // The pages behind one allocation of `bytes`, and their return; throws std::bad_alloc when
    // the system refuses.
    static void* map(std::size_t bytes);
    static void unmap(void* at, std::size_t bytes) noexcept;

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// An allocator for a container whose storage is made on one thread and let go on another: each
// allocation is a block of its own straight from the system, handed back the moment it is freed.
// Meant for a few large arrays, since every allocation takes at least a page.
template <class T> struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U> PageAllocator(const PageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(PageBlock::map(n * sizeof(T))); }
    void deallocate(T* at, std::size_t n) noexcept { PageBlock::unmap(at, n * sizeof(T)); }

    template <class U> bool operator==(const PageAllocator<U>&) const noexcept { return true; }
};
