# Writes the site's service worker, SITE/sw.js, from TEMPLATE: the list of every other file of the
# site, which it keeps for offline use, and a cache named by a digest of their names and bytes.
# Usage: cmake -DSITE=FOLDER -DTEMPLATE=sw.js.in -P service_worker.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(site_files "  './',\n")
set(named_digests "")
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND named_digests "${file} ${digest}\n")
  string(APPEND site_files "  '${file}',\n")
endforeach()
string(SHA256 site_digest "${named_digests}")
string(SUBSTRING ${site_digest} 0 16 site_digest)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
