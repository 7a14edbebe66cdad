# Writes the page's service worker (OUTPUT) from its template: the list of
# every file in the page's folder (PAGE_DIR) but the worker itself, and a
# version made of their contents. Run as a script (cmake -P) once the rest
# of the page is built.
file(GLOB_RECURSE files RELATIVE "${PAGE_DIR}" "${PAGE_DIR}/*")
get_filename_component(self "${OUTPUT}" NAME)
list(REMOVE_ITEM files "${self}")
list(SORT files)
set(sums "")
set(quoted "")
foreach(f IN LISTS files)
  file(SHA256 "${PAGE_DIR}/${f}" sum)
  string(APPEND sums "${f} ${sum}\n")
  list(APPEND quoted "'${f}'")
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING "${version}" 0 16 PAGE_VERSION)
list(JOIN quoted ", " PAGE_FILES)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
