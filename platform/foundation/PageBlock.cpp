/*
 * Maps and unmaps anonymous private memory in whole pages, with PageBlock as its move-only owner.
 */
#include "platform/foundation/PageBlock.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <utility>

namespace {

std::size_t wholePages(std::size_t bytes) {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 1 becomes 4096 and 4097 becomes 8192. Zero counts as one byte, since
    // mmap refuses an empty length.
    return (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
}

} // namespace

void* PageBlock::map(std::size_t bytes) {
    void* at = ::mmap(nullptr, wholePages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    return at;
}

void PageBlock::unmap(void* at, std::size_t bytes) noexcept {
    // Rounding again lets callers pass either the size they asked for or the rounded one.
    if (at) ::munmap(at, wholePages(bytes));
}

PageBlock::PageBlock(std::size_t bytes) : data_(static_cast<char*>(map(bytes))), size_(wholePages(bytes)) {}

PageBlock::~PageBlock() {
    unmap(data_, size_);
}

PageBlock::PageBlock(PageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
    // Without this test a self-move would unmap the pages it is about to keep.
    if (this != &other) {
        unmap(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}
