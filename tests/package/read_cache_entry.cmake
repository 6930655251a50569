# read_cache_entry(CACHE NAME VARIABLE): the value of the entry NAME of the
# CMake cache file CACHE, into VARIABLE.
function(read_cache_entry cache name variable)
  file(STRINGS ${cache} entry REGEX "^${name}:[A-Z]+=")
  string(REGEX REPLACE "^[^=]*=" "" value "${entry}")
  # file(STRINGS) gives a list, in which a line's semicolons stand escaped.
  string(REPLACE "\\;" ";" value "${value}")
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()
