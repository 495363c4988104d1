/*
 * Finds a section by name in a 64-bit ELF file and returns its bytes. read() loads the whole file
 * and passes it to readBytes(), which goes from the ELF header to the section headers, then to
 * their name table, and stops at the first match.
 */
#include "platform/launchd/EmbeddedSection.hpp"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>

EmbeddedSection::Result EmbeddedSection::read(const std::string& path, const std::string& sectionName) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {Status::NoFile, {}};
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return readBytes(file, sectionName);
}

EmbeddedSection::Result EmbeddedSection::readBytes(const std::string& file, const std::string& sectionName) {
    Elf64_Ehdr eh;
    if (file.size() < sizeof eh) return {Status::NotExecutable, {}};
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr))
        return {Status::NotExecutable, {}};
    // Subtracts rather than adding off and size, whose sum could wrap. In a 100-byte file, offset
    // 90 with size 20 fails, as 20 exceeds the 10 left.
    auto fits = [&](std::uint64_t off, std::uint64_t size) {
        return off <= file.size() && size <= file.size() - off;
    };
    if (eh.e_shnum == 0 || !fits(eh.e_shoff, std::uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr)) ||
        eh.e_shstrndx >= eh.e_shnum)
        return {Status::NotExecutable, {}};
    // Copies the header out because its offset may be misaligned; i must be below e_shnum.
    auto header = [&](std::size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
        return sh;
    };
    Elf64_Shdr names = header(eh.e_shstrndx);
    if (!fits(names.sh_offset, names.sh_size)) return {Status::NotExecutable, {}};
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh = header(i);
        if (sh.sh_name >= names.sh_size) continue;
        const char* name = file.data() + names.sh_offset + sh.sh_name;
        std::size_t maxLen = names.sh_size - sh.sh_name;
        // A name without a NUL before the table's end is skipped first, since the comparison would
        // run past the table.
        if (strnlen(name, maxLen) == maxLen || sectionName != name) continue;
        if (sh.sh_type == SHT_NOBITS || !fits(sh.sh_offset, sh.sh_size)) return {Status::NotExecutable, {}};
        std::string bytes = file.substr(sh.sh_offset, sh.sh_size);
        // Drops padding, but also any NULs that end the data itself.
        while (!bytes.empty() && bytes.back() == '\0')
            bytes.pop_back();
        return {Status::Found, bytes};
    }
    return {Status::NoSection, {}};
}
