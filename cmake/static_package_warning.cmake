# CPack project configuration of a build whose programs are linked statically: Debian's rules
# (and lintian) want a package's programs linked dynamically.
if(CPACK_GENERATOR STREQUAL "DEB")
  message(WARNING "meridot and meridot-svg are linked statically in this build; for a Debian "
                  "package configure it with -DMERIDOT_STATIC=OFF")
endif()
