cmake_minimum_required(VERSION 3.25)
# The core's layers, bottom to top. A file may include headers of its own folder and of the
# folders listed before it, never of one listed after it: the lower layers stay usable (and
# testable) without the higher ones, and no include circle can form between folders.
set(layers
  base        # Result and Failure, the program's name and version
  text        # code page, CSV fields, single-line text, SHA-256, terminal-safe text
  storage     # whole-file writes renamed into place, the data locations, size limits
  net         # libcurl transfers and their outcomes, web addresses, gzip bodies
  site        # the site's details, their checks, the submission file, meta tags
  settings    # the settings file, transfer settings, configured endpoints
  enginelist  # lot.vl: reading, content, differences, import, prune plans, kept copies, its lock
  history     # the run history file: schema, SQL, writer thread, queries
  versions    # engine database versions kept with the history, and their download
  run         # the submission run: requests, status texts, summary
  indexnow    # IndexNow keys, batches, sitemaps and their submission
  announce    # update-service pings (XML-RPC) and WebSub publishes, and their ledger rows
  workflow    # what ties a run to the history, to database versions, to IndexNow and the other channels
)

file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(offences "")
foreach(entry ${entries})
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry} AND NOT entry IN_LIST layers)
    list(APPEND offences "${entry}/: a folder with no place in the table of layers")
  endif()
endforeach()

foreach(layer ${layers})
  list(FIND layers ${layer} rank)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"core/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"core/([^/\"]+)/.*" "\\1" target "${line}")
      list(FIND layers ${target} target_rank)
      if(target_rank EQUAL -1 OR target_rank GREATER rank)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        list(APPEND offences "${name} (${layer}) includes core/${target}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  list(LENGTH offences count)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "${count} include(s) run up or across the core's layers:\n  ${text}")
endif()
