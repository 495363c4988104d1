# cmake -DOUT=<file.cpp> -DINFO=<Info.plist> -DLAUNCHD=<launchd.plist> -P EmbedPlists.cmake
# Writes a source that carries both property lists in sections of their own, where the
# installation kit reads them from the executable file and Warden from its own memory.
function(embed var section file out)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" n)
    math(EXPR size "${n} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND ${out} "extern \"C\" __attribute__((section(\"${section}\"), used, aligned(1)))\nconst unsigned char ${var}[] = {${bytes}};\nextern \"C\" const std::size_t ${var}Size = ${size};\n")
    set(${out} "${${out}}" PARENT_SCOPE)
endfunction()
set(text "// Generated from Warden's property lists; do not edit.\n#include <cstddef>\n")
embed(kWardenInfoPlist "__info_plist" "${INFO}" text)
embed(kWardenLaunchdPlist "__launchd_plist" "${LAUNCHD}" text)
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
