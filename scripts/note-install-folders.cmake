# Run by `cmake --install` before anything goes in: notes in the build
# folder which of the folders the install puts files in are missing yet (they
# and every missing folder above them up to the prefix), so that
# `make uninstall` takes away the ones it made, and no other, once empty.
# XVLTX_BUILD_DIR is set by the install code before this script.
set(list_file "${XVLTX_BUILD_DIR}/install_made_folders")
set(made "")
if(EXISTS "${list_file}")
  # An install over an earlier one keeps what that one made.
  file(STRINGS "${list_file}" made)
endif()
foreach(sub bin share/xvltx share/man/man1 share/doc/xvltx)
  set(folder "${CMAKE_INSTALL_PREFIX}/${sub}")
  while(NOT IS_DIRECTORY "$ENV{DESTDIR}${folder}")
    list(APPEND made "${folder}")
    get_filename_component(parent "${folder}" DIRECTORY)
    if(parent STREQUAL folder OR parent STREQUAL "")
      break()
    endif()
    set(folder "${parent}")
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${list_file}" "${text}\n")
