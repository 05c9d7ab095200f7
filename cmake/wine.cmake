# Runs the cross-built programs under Wine, quietly and in a prefix of this build tree's own.
find_program(WINE_LOADER wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINE_LOADER wine64 REQUIRED)
find_program(WINE_SERVER wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINE_SERVER wineserver REQUIRED)
set(WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                     WORLD_EXECUTE
    @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
