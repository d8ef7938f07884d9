# Turns ui/dist into a compressed GResource source. Runs on every build and rewrites its output
# only when a file of ui/dist was added, removed or changed, so unchanged builds relink nothing.
# Inputs: UI_DIST, OUT (the .c file), COMPILER (glib-compile-resources).
set(manifest "")
set(entries "")
if(IS_DIRECTORY "${UI_DIST}")
  file(GLOB_RECURSE files RELATIVE "${UI_DIST}" "${UI_DIST}/*")
  # Vite's build manifest is for the build checks, not for the pages.
  list(FILTER files EXCLUDE REGEX "^\\.vite/")
  list(SORT files)
  foreach(f IN LISTS files)
    file(SHA1 "${UI_DIST}/${f}" sum)
    string(APPEND manifest "${f} ${sum}\n")
    set(escaped "${f}")
    string(REPLACE "&" "&amp;" escaped "${escaped}")
    string(REPLACE "<" "&lt;" escaped "${escaped}")
    string(REPLACE ">" "&gt;" escaped "${escaped}")
    set(source "${UI_DIST}/${f}")
    string(REPLACE "&" "&amp;" source "${source}")
    string(REPLACE "<" "&lt;" source "${source}")
    string(REPLACE ">" "&gt;" source "${source}")
    string(APPEND entries "    <file compressed=\"true\" alias=\"${escaped}\">${source}</file>\n")
  endforeach()
endif()

set(manifest_file "${OUT}.manifest")
if(EXISTS "${OUT}" AND EXISTS "${manifest_file}")
  file(READ "${manifest_file}" previous)
  if(previous STREQUAL manifest)
    return()
  endif()
endif()

set(xml "${OUT}.gresource.xml")
file(WRITE "${xml}" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/app/zendaro/ui\">\n${entries}  </gresource>\n</gresources>\n")
execute_process(
  COMMAND "${COMPILER}" --generate-source --manual-register --c-name zendaro_ui "--target=${OUT}.tmp" "${xml}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed for ${UI_DIST}")
endif()
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
file(WRITE "${manifest_file}" "${manifest}")
