# Looked up by name: the parser package's pkg-config file would pull in its transaction library too.
find_library(OSIPPARSER2_LIBRARY osipparser2 REQUIRED)
find_library(CARES_LIBRARY cares REQUIRED)
find_library(MD_LIBRARY md REQUIRED)
