# CMake creates the folders of an install with mkdir, whose mode the umask
# trims: under umask 077 they would be 0700 and the programs out of other
# users' reach, in an install and in a package alike. Each component ends by
# giving the folders it installs into (and the prefix, and under DESTDIR the
# prefix's own folders) 0755, as under umask 022. Files get explicit modes
# from install() already: 0644, programs 0755.
set(brevimo_install_folders
  ${CMAKE_INSTALL_BINDIR}
  ${CMAKE_INSTALL_LIBDIR}/cmake/Brevimo
  ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  ${CMAKE_INSTALL_INCLUDEDIR}/brevimo
  ${CMAKE_INSTALL_MANDIR}/man1
  ${CMAKE_INSTALL_MANDIR}/man7
  ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
  ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions
  ${CMAKE_INSTALL_DATAROOTDIR}/doc/brevimo/doc
  ${CMAKE_INSTALL_DATAROOTDIR}/doc/libbrevimo-dev
  doc)
set(brevimo_fix_folders_code [[
  set(brevimo_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(brevimo_folders "${brevimo_root}")
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    # The prefix's own folders, inside the staging folder of a package.
    set(brevimo_path "${CMAKE_INSTALL_PREFIX}")
    while(NOT brevimo_path STREQUAL "/" AND NOT brevimo_path STREQUAL "")
      list(APPEND brevimo_folders "$ENV{DESTDIR}${brevimo_path}")
      get_filename_component(brevimo_path "${brevimo_path}" DIRECTORY)
    endwhile()
  endif()
  foreach(brevimo_relative @BREVIMO_FOLDERS@)
    while(NOT brevimo_relative STREQUAL "" AND NOT IS_ABSOLUTE "${brevimo_relative}")
      list(APPEND brevimo_folders "${brevimo_root}/${brevimo_relative}")
      get_filename_component(brevimo_relative "${brevimo_relative}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES brevimo_folders)
  foreach(brevimo_folder IN LISTS brevimo_folders)
    if(IS_DIRECTORY "${brevimo_folder}" AND NOT IS_SYMLINK "${brevimo_folder}")
      file(CHMOD "${brevimo_folder}" DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
]])
string(REPLACE "@BREVIMO_FOLDERS@" "${brevimo_install_folders}" brevimo_fix_folders_code
  "${brevimo_fix_folders_code}")
foreach(component brevimo libbrevimo-dev documents)
  install(CODE "${brevimo_fix_folders_code}" COMPONENT ${component})
endforeach()
