# brevimo_check_installed_tree(<root> <layout>)
# Checks that an installed tree holds what it should, where GNUInstallDirs
# puts it. <layout> is
#   PREFIX   a plain install on Linux (make install, cmake --install)
#   WINDOWS  a plain install for Windows: no manual pages or completions,
#            the documents beside bin/
#   DEB      the two Debian packages unpacked into one root, seen at /usr
# The caller sets EXE_SUFFIX.
function(brevimo_check_installed_tree root layout)
  set(expected
    bin/veltaro_desktop${EXE_SUFFIX} bin/brevimo${EXE_SUFFIX}
    include/brevimo/crypto.h include/brevimo/otp.h include/brevimo/secure_auth_engine.h
    include/brevimo/procurement_engine.h include/brevimo/i18n_engine.h)
  # The library directory is lib, lib64 or, for /usr on Debian, lib/<multiarch>.
  file(GLOB library "${root}/lib*/libbrevimo_engines.a" "${root}/lib/*/libbrevimo_engines.a")
  list(LENGTH library count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one libbrevimo_engines.a under ${root}/lib*, found: ${library}")
  endif()
  get_filename_component(libdir "${library}" DIRECTORY)
  file(RELATIVE_PATH libdir "${root}" "${libdir}")
  list(APPEND expected
    ${libdir}/cmake/Brevimo/BrevimoConfig.cmake ${libdir}/cmake/Brevimo/BrevimoConfigVersion.cmake
    ${libdir}/cmake/Brevimo/BrevimoTargets.cmake ${libdir}/pkgconfig/brevimo.pc)
  set(absent "")
  if(layout STREQUAL "WINDOWS")
    list(APPEND expected README.md doc/tool.md LICENSE CHANGELOG.md)
    list(APPEND absent share/man share/bash-completion share/zsh)
  else()
    list(APPEND expected
      "share/man/man1/brevimo.1*" "share/man/man1/veltaro_desktop.1*"
      "share/man/man7/brevimo-engines.7*"
      share/bash-completion/completions/brevimo share/zsh/vendor-completions/_brevimo
      share/doc/brevimo/README.md share/doc/brevimo/doc/tool.md)
  endif()
  if(layout STREQUAL "PREFIX")
    list(APPEND expected share/doc/brevimo/LICENSE share/doc/brevimo/CHANGELOG.md)
    list(APPEND absent share/doc/brevimo/copyright share/doc/libbrevimo-dev)
  elseif(layout STREQUAL "DEB")
    # Debian's own documents take the place of LICENSE and CHANGELOG.md.
    foreach(package brevimo libbrevimo-dev)
      list(APPEND expected share/doc/${package}/copyright share/doc/${package}/changelog.gz)
    endforeach()
    list(APPEND absent share/doc/brevimo/LICENSE share/doc/brevimo/CHANGELOG.md)
  endif()

  foreach(pattern IN LISTS expected)
    file(GLOB found "${root}/${pattern}")
    if(NOT found)
      message(FATAL_ERROR "not installed: ${pattern} (under ${root})")
    endif()
  endforeach()
  foreach(path IN LISTS absent)
    if(EXISTS "${root}/${path}")
      message(FATAL_ERROR "installed, but does not belong there: ${path} (under ${root})")
    endif()
  endforeach()

  # Compressed pages and changelogs carry no name or time stamp (gzip -n),
  # so two builds of one source give the same bytes.
  file(GLOB_RECURSE compressed "${root}/share/*.gz")
  foreach(file IN LISTS compressed)
    file(READ "${file}" header LIMIT 8 HEX)
    if(NOT header STREQUAL "1f8b080000000000")
      message(FATAL_ERROR "${file}: not compressed with gzip -n (header ${header})")
    endif()
  endforeach()
endfunction()
