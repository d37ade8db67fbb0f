# What every cross build shares: libraries, headers and packages are looked
# up only in the target's own root, never among the build machine's, so no
# host header from /usr/include can leak into a target build.
set(CMAKE_FIND_ROOT_PATH /usr/${BREVIMO_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
