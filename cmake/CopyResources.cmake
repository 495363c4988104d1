# Copies the bundle's resource files, leaving out the build's own files.
file(MAKE_DIRECTORY "${DST}")
file(COPY "${SRC}/" DESTINATION "${DST}"
    PATTERN "CMakeLists.txt" EXCLUDE
    PATTERN "*.in" EXCLUDE)
