#include "app/Duplicate/DigestLanes.hpp"

#include "app/Duplicate/FileHash.hpp"
#include "platform/foundation/FileReadStream.hpp"

#include <immintrin.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t lanes = 16;
// Each lane reads its file into a slot of its own, with room after it for the padding; one more
// slot, all zeros, feeds the lanes that have no file.
constexpr std::size_t slotBytes = 64 * 1024;
constexpr std::size_t slotRoom = slotBytes + 128;
constexpr std::size_t idle = std::numeric_limits<std::size_t>::max();

using State = std::array<std::array<std::uint32_t, lanes>, 4>;
using Starts = std::array<std::uint32_t, lanes>;

// The 64 steps of MD5 in order: the round's function, the words they turn, the message word,
// the constant and the rotation. Each path spells out STEP for its own registers.
#define MD5_STEPS(STEP)                                                                                      \
    STEP(F, a, b, c, d, 0, 0xd76aa478u, 7);                                                                  \
    STEP(F, d, a, b, c, 1, 0xe8c7b756u, 12);                                                                 \
    STEP(F, c, d, a, b, 2, 0x242070dbu, 17);                                                                 \
    STEP(F, b, c, d, a, 3, 0xc1bdceeeu, 22);                                                                 \
    STEP(F, a, b, c, d, 4, 0xf57c0fafu, 7);                                                                  \
    STEP(F, d, a, b, c, 5, 0x4787c62au, 12);                                                                 \
    STEP(F, c, d, a, b, 6, 0xa8304613u, 17);                                                                 \
    STEP(F, b, c, d, a, 7, 0xfd469501u, 22);                                                                 \
    STEP(F, a, b, c, d, 8, 0x698098d8u, 7);                                                                  \
    STEP(F, d, a, b, c, 9, 0x8b44f7afu, 12);                                                                 \
    STEP(F, c, d, a, b, 10, 0xffff5bb1u, 17);                                                                \
    STEP(F, b, c, d, a, 11, 0x895cd7beu, 22);                                                                \
    STEP(F, a, b, c, d, 12, 0x6b901122u, 7);                                                                 \
    STEP(F, d, a, b, c, 13, 0xfd987193u, 12);                                                                \
    STEP(F, c, d, a, b, 14, 0xa679438eu, 17);                                                                \
    STEP(F, b, c, d, a, 15, 0x49b40821u, 22);                                                                \
    STEP(G, a, b, c, d, 1, 0xf61e2562u, 5);                                                                  \
    STEP(G, d, a, b, c, 6, 0xc040b340u, 9);                                                                  \
    STEP(G, c, d, a, b, 11, 0x265e5a51u, 14);                                                                \
    STEP(G, b, c, d, a, 0, 0xe9b6c7aau, 20);                                                                 \
    STEP(G, a, b, c, d, 5, 0xd62f105du, 5);                                                                  \
    STEP(G, d, a, b, c, 10, 0x02441453u, 9);                                                                 \
    STEP(G, c, d, a, b, 15, 0xd8a1e681u, 14);                                                                \
    STEP(G, b, c, d, a, 4, 0xe7d3fbc8u, 20);                                                                 \
    STEP(G, a, b, c, d, 9, 0x21e1cde6u, 5);                                                                  \
    STEP(G, d, a, b, c, 14, 0xc33707d6u, 9);                                                                 \
    STEP(G, c, d, a, b, 3, 0xf4d50d87u, 14);                                                                 \
    STEP(G, b, c, d, a, 8, 0x455a14edu, 20);                                                                 \
    STEP(G, a, b, c, d, 13, 0xa9e3e905u, 5);                                                                 \
    STEP(G, d, a, b, c, 2, 0xfcefa3f8u, 9);                                                                  \
    STEP(G, c, d, a, b, 7, 0x676f02d9u, 14);                                                                 \
    STEP(G, b, c, d, a, 12, 0x8d2a4c8au, 20);                                                                \
    STEP(H, a, b, c, d, 5, 0xfffa3942u, 4);                                                                  \
    STEP(H, d, a, b, c, 8, 0x8771f681u, 11);                                                                 \
    STEP(H, c, d, a, b, 11, 0x6d9d6122u, 16);                                                                \
    STEP(H, b, c, d, a, 14, 0xfde5380cu, 23);                                                                \
    STEP(H, a, b, c, d, 1, 0xa4beea44u, 4);                                                                  \
    STEP(H, d, a, b, c, 4, 0x4bdecfa9u, 11);                                                                 \
    STEP(H, c, d, a, b, 7, 0xf6bb4b60u, 16);                                                                 \
    STEP(H, b, c, d, a, 10, 0xbebfbc70u, 23);                                                                \
    STEP(H, a, b, c, d, 13, 0x289b7ec6u, 4);                                                                 \
    STEP(H, d, a, b, c, 0, 0xeaa127fau, 11);                                                                 \
    STEP(H, c, d, a, b, 3, 0xd4ef3085u, 16);                                                                 \
    STEP(H, b, c, d, a, 6, 0x04881d05u, 23);                                                                 \
    STEP(H, a, b, c, d, 9, 0xd9d4d039u, 4);                                                                  \
    STEP(H, d, a, b, c, 12, 0xe6db99e5u, 11);                                                                \
    STEP(H, c, d, a, b, 15, 0x1fa27cf8u, 16);                                                                \
    STEP(H, b, c, d, a, 2, 0xc4ac5665u, 23);                                                                 \
    STEP(I, a, b, c, d, 0, 0xf4292244u, 6);                                                                  \
    STEP(I, d, a, b, c, 7, 0x432aff97u, 10);                                                                 \
    STEP(I, c, d, a, b, 14, 0xab9423a7u, 15);                                                                \
    STEP(I, b, c, d, a, 5, 0xfc93a039u, 21);                                                                 \
    STEP(I, a, b, c, d, 12, 0x655b59c3u, 6);                                                                 \
    STEP(I, d, a, b, c, 3, 0x8f0ccc92u, 10);                                                                 \
    STEP(I, c, d, a, b, 10, 0xffeff47du, 15);                                                                \
    STEP(I, b, c, d, a, 1, 0x85845dd1u, 21);                                                                 \
    STEP(I, a, b, c, d, 8, 0x6fa87e4fu, 6);                                                                  \
    STEP(I, d, a, b, c, 15, 0xfe2ce6e0u, 10);                                                                \
    STEP(I, c, d, a, b, 6, 0xa3014314u, 15);                                                                 \
    STEP(I, b, c, d, a, 13, 0x4e0811a1u, 21);                                                                \
    STEP(I, a, b, c, d, 4, 0xf7537e82u, 6);                                                                  \
    STEP(I, d, a, b, c, 11, 0xbd3af235u, 10);                                                                \
    STEP(I, c, d, a, b, 2, 0x2ad7d2bbu, 15);                                                                 \
    STEP(I, b, c, d, a, 9, 0xeb86d391u, 21)

// GCC 12 takes the deliberately undefined start of some vectors in its own headers for values
// used before they are set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// 512-bit registers: sixteen lanes in one register, each round's function the truth table of a
// three-input bit operation.
constexpr int avx512F = 0xCA, avx512G = 0xE4, avx512H = 0x96, avx512I = 0x39;
#define AVX512_STEP(FN, a, b, c, d, g, k, s)                                                                 \
    a = _mm512_add_epi32(a,                                                                                  \
                         _mm512_add_epi32(_mm512_ternarylogic_epi32(b, c, d, avx512##FN),                    \
                                          _mm512_add_epi32(m[g], _mm512_set1_epi32(static_cast<int>(k)))));  \
    a = _mm512_add_epi32(_mm512_rol_epi32(a, s), b)

// Turns sixteen rows of sixteen words, a block of each lane, into the sixteen words of the block
// across the lanes: row j comes to hold word j of every lane, lane order kept.
__attribute__((target("avx512f"))) inline void transpose(__m512i r[16]) {
    __m512i t[16];
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = _mm512_unpacklo_epi64(t[i], t[i + 2]);
        r[i + 1] = _mm512_unpackhi_epi64(t[i], t[i + 2]);
        r[i + 2] = _mm512_unpacklo_epi64(t[i + 1], t[i + 3]);
        r[i + 3] = _mm512_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int h = 0; h < 16; h += 8)
        for (int i = 0; i < 4; ++i) {
            t[h + i] = _mm512_shuffle_i32x4(r[h + i], r[h + i + 4], 0x88);
            t[h + i + 4] = _mm512_shuffle_i32x4(r[h + i], r[h + i + 4], 0xdd);
        }
    for (int i = 0; i < 8; ++i) {
        r[i] = _mm512_shuffle_i32x4(t[i], t[i + 8], 0x88);
        r[i + 8] = _mm512_shuffle_i32x4(t[i], t[i + 8], 0xdd);
    }
}

// Digests `count` blocks of 64 bytes in every lane, lane l's first block starting at word
// start[l] of `words`; only the lanes in `active` keep what came of it.
__attribute__((target("avx512f"))) void blocksAvx512(State& state, const std::uint32_t* words,
                                                     const Starts& start, std::uint16_t active,
                                                     std::size_t count) {
    __m512i a = _mm512_loadu_si512(state[0].data()), b = _mm512_loadu_si512(state[1].data()),
            c = _mm512_loadu_si512(state[2].data()), d = _mm512_loadu_si512(state[3].data());
    for (std::size_t block = 0; block < count; ++block) {
        // Each lane's block as a row, then turned so m[j] holds word j of every lane.
        __m512i m[16];
        for (std::size_t l = 0; l < lanes; ++l)
            m[l] = _mm512_loadu_si512(words + start[l] + 16 * block);
        transpose(m);
        const __m512i a0 = a, b0 = b, c0 = c, d0 = d;
        MD5_STEPS(AVX512_STEP);
        a = _mm512_add_epi32(a, a0);
        b = _mm512_add_epi32(b, b0);
        c = _mm512_add_epi32(c, c0);
        d = _mm512_add_epi32(d, d0);
    }
    _mm512_mask_storeu_epi32(state[0].data(), active, a);
    _mm512_mask_storeu_epi32(state[1].data(), active, b);
    _mm512_mask_storeu_epi32(state[2].data(), active, c);
    _mm512_mask_storeu_epi32(state[3].data(), active, d);
}

// 256-bit registers: eight lanes in a register, the sixteen lanes as two halves whose steps
// interleave, so one half's step runs while the other's waits on its last.
__attribute__((target("avx2"))) inline __m256i avx2F(__m256i b, __m256i c, __m256i d) {
    return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
}
__attribute__((target("avx2"))) inline __m256i avx2G(__m256i b, __m256i c, __m256i d) {
    return _mm256_xor_si256(c, _mm256_and_si256(d, _mm256_xor_si256(b, c)));
}
__attribute__((target("avx2"))) inline __m256i avx2H(__m256i b, __m256i c, __m256i d) {
    return _mm256_xor_si256(_mm256_xor_si256(b, c), d);
}
__attribute__((target("avx2"))) inline __m256i avx2I(__m256i b, __m256i c, __m256i d) {
    return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
}
#define AVX2_ONE(FN, a, b, c, d, w, k, s)                                                                    \
    a = _mm256_add_epi32(a, _mm256_add_epi32(avx2##FN(b, c, d),                                              \
                                             _mm256_add_epi32(w, _mm256_set1_epi32(static_cast<int>(k)))));  \
    a = _mm256_add_epi32(_mm256_or_si256(_mm256_slli_epi32(a, s), _mm256_srli_epi32(a, 32 - (s))), b)
#define AVX2_STEP(FN, a, b, c, d, g, k, s)                                                                   \
    AVX2_ONE(FN, a##0, b##0, c##0, d##0, m0[g], k, s);                                                       \
    if constexpr (both) {                                                                                    \
        AVX2_ONE(FN, a##1, b##1, c##1, d##1, m1[g], k, s);                                                   \
    }

// Turns eight rows of eight words into the eight words across the rows.
__attribute__((target("avx2"))) inline void transpose8(__m256i r[8]) {
    __m256i t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    __m256i u[8];
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

// The sixteen words of a block of each of the eight lanes from `first` on, across the lanes.
__attribute__((target("avx2"))) inline void loadAvx2(__m256i m[16], const std::uint32_t* words,
                                                     const Starts& start, std::size_t first,
                                                     std::size_t block) {
    for (std::size_t l = 0; l < 8; ++l) {
        const std::uint32_t* row = words + start[first + l] + 16 * block;
        m[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
        m[l + 8] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8));
    }
    transpose8(m);
    transpose8(m + 8);
}

// The lanes from `first` on, and with `both` the eight after them too.
template <bool both>
__attribute__((target("avx2"))) void halvesAvx2(State& state, const std::uint32_t* words, const Starts& start,
                                                std::uint16_t active, std::size_t count, std::size_t first) {
#define AVX2_LOAD(w, from) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state[w].data() + (from)))
    __m256i a0 = AVX2_LOAD(0, first), b0 = AVX2_LOAD(1, first), c0 = AVX2_LOAD(2, first),
            d0 = AVX2_LOAD(3, first);
    __m256i a1 = a0, b1 = b0, c1 = c0, d1 = d0;
    if constexpr (both) {
        a1 = AVX2_LOAD(0, first + 8), b1 = AVX2_LOAD(1, first + 8);
        c1 = AVX2_LOAD(2, first + 8), d1 = AVX2_LOAD(3, first + 8);
    }
#undef AVX2_LOAD
    for (std::size_t block = 0; block < count; ++block) {
        __m256i m0[16];
        [[maybe_unused]] __m256i m1[16];
        loadAvx2(m0, words, start, first, block);
        if constexpr (both) loadAvx2(m1, words, start, first + 8, block);
        const __m256i sa0 = a0, sb0 = b0, sc0 = c0, sd0 = d0, sa1 = a1, sb1 = b1, sc1 = c1, sd1 = d1;
        MD5_STEPS(AVX2_STEP);
        a0 = _mm256_add_epi32(a0, sa0), b0 = _mm256_add_epi32(b0, sb0);
        c0 = _mm256_add_epi32(c0, sc0), d0 = _mm256_add_epi32(d0, sd0);
        a1 = _mm256_add_epi32(a1, sa1), b1 = _mm256_add_epi32(b1, sb1);
        c1 = _mm256_add_epi32(c1, sc1), d1 = _mm256_add_epi32(d1, sd1);
    }
    alignas(32) std::uint32_t out[4][16];
    const __m256i halves[4][2] = {{a0, a1}, {b0, b1}, {c0, c1}, {d0, d1}};
    for (std::size_t w = 0; w < 4; ++w) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(out[w]), halves[w][0]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out[w] + 8), halves[w][1]);
        for (std::size_t l = 0; l < (both ? 16u : 8u); ++l)
            if (active >> (first + l) & 1) state[w][first + l] = out[w][l];
    }
}

// Where every lane with a file lies in one half, only that half is digested.
void blocksAvx2(State& state, const std::uint32_t* words, const Starts& start, std::uint16_t active,
                std::size_t count) {
    if (!(active & 0xff00))
        halvesAvx2<false>(state, words, start, active, count, 0);
    else if (!(active & 0x00ff))
        halvesAvx2<false>(state, words, start, active, count, 8);
    else
        halvesAvx2<true>(state, words, start, active, count, 0);
}

#undef AVX2_STEP
#undef AVX2_ONE
#undef AVX512_STEP
#pragma GCC diagnostic pop

// Any processor: the sixteen lanes as the compiler's own vectors, which it spells in whatever
// vector registers the build's baseline has.
using Portable = std::uint32_t __attribute__((vector_size(4 * lanes)));
#define PORTABLE_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define PORTABLE_G(b, c, d) ((c) ^ ((d) & ((b) ^ (c))))
#define PORTABLE_H(b, c, d) ((b) ^ (c) ^ (d))
#define PORTABLE_I(b, c, d) ((c) ^ ((b) | ~(d)))
#define PORTABLE_STEP(FN, a, b, c, d, g, k, s)                                                               \
    a += PORTABLE_##FN(b, c, d) + m[g] + (k);                                                                \
    a = ((a << (s)) | (a >> (32 - (s)))) + b

void blocksPortable(State& state, const std::uint32_t* words, const Starts& start, std::uint16_t active,
                    std::size_t count) {
    Portable a, b, c, d;
    std::memcpy(&a, state[0].data(), sizeof a);
    std::memcpy(&b, state[1].data(), sizeof b);
    std::memcpy(&c, state[2].data(), sizeof c);
    std::memcpy(&d, state[3].data(), sizeof d);
    for (std::size_t block = 0; block < count; ++block) {
        Portable m[16];
        for (std::size_t l = 0; l < lanes; ++l)
            for (std::size_t j = 0; j < 16; ++j)
                m[j][l] = words[start[l] + 16 * block + j];
        const Portable a0 = a, b0 = b, c0 = c, d0 = d;
        MD5_STEPS(PORTABLE_STEP);
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    const Portable* out[4] = {&a, &b, &c, &d};
    for (std::size_t w = 0; w < 4; ++w)
        for (std::size_t l = 0; l < lanes; ++l)
            if (active >> l & 1) state[w][l] = (*out[w])[l];
}

#undef PORTABLE_STEP
#undef PORTABLE_F
#undef PORTABLE_G
#undef PORTABLE_H
#undef PORTABLE_I
#undef MD5_STEPS

using Blocks = void (*)(State&, const std::uint32_t*, const Starts&, std::uint16_t, std::size_t);

Blocks blocksFor(DigestLanes::Path path) {
    switch (path) {
    case DigestLanes::Path::avx512:
        return blocksAvx512;
    case DigestLanes::Path::avx2:
        return blocksAvx2;
    default:
        return blocksPortable;
    }
}

// What a lane digests: a file by its path, or bytes the caller holds.
struct Source {
    const std::string* path;
    std::string_view bytes;
};

// A lane's message: which of the caller's it is, its stream while there is more of a file to
// read or where it stands in the caller's bytes, and how much of it is in the lane's slot.
struct Lane {
    std::size_t job = idle;
    std::optional<FileReadStream> stream;
    std::string_view bytes;  // of a message the caller holds, what is left to take
    std::size_t have = 0;    // bytes in the slot
    std::size_t next = 0;    // where the next block starts in it
    std::uint64_t total = 0; // bytes of the file read so far
    bool padded = false;     // the file has ended and its padding is in the slot
};

class InStep {
public:
    InStep(std::vector<Source> sources, DigestLanes::Buffers& buffers, DigestLanes::Path path)
        : sources_(std::move(sources)), out_(sources_.size()),
          words_(buffers.words((lanes + 1) * slotRoom / 4)), blocks_(blocksFor(path)) {}

    std::vector<std::string> run() {
        for (std::size_t l = 0; l < lanes; ++l)
            assign(l);
        for (;;) {
            std::uint16_t active = 0;
            std::size_t count = std::numeric_limits<std::size_t>::max();
            Starts start{};
            for (std::size_t l = 0; l < lanes; ++l) {
                Lane& lane = lanes_[l];
                while (lane.job != idle && lane.have - lane.next < 64 && !fill(l))
                    assign(l);
                if (lane.job == idle) {
                    start[l] = static_cast<std::uint32_t>(lanes * slotRoom / 4);
                    continue;
                }
                active = static_cast<std::uint16_t>(active | (1u << l));
                start[l] = static_cast<std::uint32_t>((l * slotRoom + lane.next) / 4);
                count = std::min(count, (lane.have - lane.next) / 64);
            }
            if (!active) break;
            blocks_(state_, words_, start, active, count);
            for (std::size_t l = 0; l < lanes; ++l) {
                Lane& lane = lanes_[l];
                if (lane.job == idle) continue;
                lane.next += 64 * count;
                if (lane.padded && lane.next == lane.have) {
                    out_[lane.job] = digestOf(l);
                    assign(l);
                }
            }
        }
        return std::move(out_);
    }

private:
    unsigned char* slot(std::size_t l) { return reinterpret_cast<unsigned char*>(words_) + l * slotRoom; }

    // Starts the lane on the next file that opens, or leaves it idle when none is left.
    void assign(std::size_t l) {
        Lane& lane = lanes_[l];
        lane = Lane{};
        while (next_ < sources_.size()) {
            const std::size_t job = next_++;
            if (sources_[job].path) {
                lane.stream = FileReadStream::open(*sources_[job].path);
                if (!lane.stream) continue;
            } else {
                lane.bytes = sources_[job].bytes;
            }
            lane.job = job;
            const std::uint32_t initial[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
            for (std::size_t w = 0; w < 4; ++w)
                state_[w][l] = initial[w];
            return;
        }
    }

    // Brings at least a block into the lane's slot: what is left of the last read moves to the
    // slot's start and more is read after it; at the end of the file the padding and the length
    // in bits follow. False when the file cannot be read on, which leaves it without a digest.
    bool fill(std::size_t l) {
        Lane& lane = lanes_[l];
        unsigned char* s = slot(l);
        std::memmove(s, s + lane.next, lane.have - lane.next);
        lane.have -= lane.next;
        lane.next = 0;
        while (!lane.padded && lane.have < 64) {
            long n = 0;
            if (lane.stream) {
                n = lane.stream->read(s + lane.have, slotBytes - lane.have);
            } else {
                n = static_cast<long>(std::min(lane.bytes.size(), slotBytes - lane.have));
                std::memcpy(s + lane.have, lane.bytes.data(), static_cast<std::size_t>(n));
                lane.bytes.remove_prefix(static_cast<std::size_t>(n));
            }
            if (n < 0) return false;
            if (n > 0) {
                lane.have += static_cast<std::size_t>(n);
                lane.total += static_cast<std::uint64_t>(n);
                continue;
            }
            lane.stream.reset();
            s[lane.have++] = 0x80;
            while (lane.have % 64 != 56)
                s[lane.have++] = 0;
            const std::uint64_t bits = lane.total * 8;
            for (int i = 0; i < 8; ++i)
                s[lane.have++] = static_cast<unsigned char>(bits >> (8 * i));
            lane.padded = true;
        }
        return true;
    }

    std::string digestOf(std::size_t l) const {
        unsigned char bytes[16];
        for (std::size_t w = 0; w < 4; ++w)
            for (std::size_t i = 0; i < 4; ++i)
                bytes[4 * w + i] = static_cast<unsigned char>(state_[w][l] >> (8 * i));
        return FileHash::hexText(bytes, sizeof bytes);
    }

    std::vector<Source> sources_;
    std::vector<std::string> out_;
    // The slots, as the words the lanes gather their blocks from; the last one is never written.
    std::uint32_t* words_;
    Blocks blocks_;
    std::array<Lane, lanes> lanes_;
    State state_{};
    std::size_t next_ = 0;
};

} // namespace

namespace {

constexpr std::array<std::pair<DigestLanes::Path, const char*>, 4> names = {{
    {DigestLanes::Path::avx512, "avx512"},
    {DigestLanes::Path::avx2, "avx2"},
    {DigestLanes::Path::portable, "portable"},
    {DigestLanes::Path::scalar, "scalar"},
}};

// Lanes that have no message cost as much as those that have one: fewer files than this, or
// messages held in memory, are digested one by one. Measured against the library's digest, one
// message in the 512-bit lanes costs 1.25 times as much, in the 256-bit lanes twice (both halves
// busy: sixteen cost 1.6 times eight), in the compiler's vectors four to five times.
struct Fewest {
    std::size_t files, held;
};
Fewest fewest(DigestLanes::Path path) {
    switch (path) {
    case DigestLanes::Path::avx512:
        return {4, 1};
    case DigestLanes::Path::avx2:
        return {4, 2};
    default:
        return {8, 8};
    }
}

std::vector<Source> sourcesOf(const std::vector<std::string>& paths) {
    std::vector<Source> sources;
    sources.reserve(paths.size());
    for (const std::string& path : paths)
        sources.push_back({&path, {}});
    return sources;
}

std::vector<Source> sourcesOf(const std::vector<std::string_view>& messages) {
    std::vector<Source> sources;
    sources.reserve(messages.size());
    for (std::string_view bytes : messages)
        sources.push_back({nullptr, bytes});
    return sources;
}

} // namespace

bool DigestLanes::supports(Path path) {
    switch (path) {
    case Path::avx512: {
        static const bool avx512 = __builtin_cpu_supports("avx512f");
        return avx512;
    }
    case Path::avx2: {
        static const bool avx2 = __builtin_cpu_supports("avx2");
        return avx2;
    }
    default:
        return true;
    }
}

const char* DigestLanes::name(Path path) {
    for (const auto& [p, text] : names)
        if (p == path) return text;
    return "";
}

DigestLanes::Path DigestLanes::path() {
    static const Path chosen = [] {
        // The widest path the processor has, or the one the environment names where it has that.
        if (const char* asked = std::getenv("TIDVEL_DIGEST_LANES"))
            for (const auto& [p, text] : names)
                if (std::string_view(asked) == text && supports(p)) return p;
        for (const auto& [p, text] : names)
            if (supports(p)) return p;
        return Path::scalar;
    }();
    return chosen;
}

bool DigestLanes::inStep() {
    return path() != Path::scalar;
}

std::uint32_t* DigestLanes::Buffers::words(std::size_t count) {
    // Grown with zeros, and never written past what the lanes read into: the zeros stay.
    if (words_.size() < count) words_.resize(count, 0);
    return words_.data();
}

std::vector<std::string> DigestLanes::md5OfFiles(const std::vector<std::string>& paths, Buffers& buffers,
                                                 Path path) {
    if (path != Path::scalar) return InStep(sourcesOf(paths), buffers, path).run();
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const std::string& p : paths)
        out.push_back(FileHash::md5HashOfFileAtPath(p));
    return out;
}

std::vector<std::string> DigestLanes::md5OfBytes(const std::vector<std::string_view>& messages,
                                                 Buffers& buffers, Path path) {
    if (path != Path::scalar) return InStep(sourcesOf(messages), buffers, path).run();
    std::vector<std::string> out;
    out.reserve(messages.size());
    for (std::string_view bytes : messages) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        out.push_back(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) == 1
                          ? FileHash::hexText(digest, length)
                          : std::string());
    }
    return out;
}

std::vector<std::string> DigestLanes::md5OfFiles(const std::vector<std::string>& paths) {
    Buffers buffers;
    return md5OfFiles(paths, buffers);
}

std::vector<std::string> DigestLanes::md5OfFiles(const std::vector<std::string>& paths, Buffers& buffers) {
    const Path p = path();
    return md5OfFiles(paths, buffers, paths.size() >= fewest(p).files ? p : Path::scalar);
}

std::vector<std::string> DigestLanes::md5OfBytes(const std::vector<std::string_view>& messages,
                                                 Buffers& buffers) {
    // Held in memory, even one message is digested in step where the lanes are wide: it costs
    // little more than one by one, and the one-by-one digest would bring the library's code and
    // tables into memory.
    const Path p = path();
    return md5OfBytes(messages, buffers, messages.size() >= fewest(p).held ? p : Path::scalar);
}
