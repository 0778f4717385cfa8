# Installs the router's systemd user unit (lib/systemd/user/zun-router.service), its ExecStart
# naming where this installation puts ZunRouter: the prefix in force when it is installed
# (cmake --install --prefix, /usr for the package) and the programs' folder below it. DESTDIR, when
# set, stages it as every installed file.
# Wants: CMAKE_INSTALL_PREFIX; VORRIK_UNIT_TEMPLATE, the unit with @VORRIK_ROUTER_EXEC@;
# VORRIK_PROGRAMS_DIR, the programs' folder below the prefix (or absolute); VORRIK_UNIT_WORK, a
# folder for the filled-in unit.
if(IS_ABSOLUTE "${VORRIK_PROGRAMS_DIR}")
  set(VORRIK_ROUTER "${VORRIK_PROGRAMS_DIR}/ZunRouter")
else()
  set(VORRIK_ROUTER "${CMAKE_INSTALL_PREFIX}/${VORRIK_PROGRAMS_DIR}/ZunRouter")
endif()
# ExecStart's program in double quotes, with "%%" for a literal "%" (a specifier otherwise), so
# that a prefix with blanks or "%" runs the right program; the drop-in that zun router start
# writes quotes it the same way (Link::UnitQuoted). systemd runs no program whose path holds a
# quote, a backslash or a control character: such a prefix stops the installation here, rather
# than install a unit that cannot start.
if(VORRIK_ROUTER MATCHES "[\"\\\\\n\r\t]")
  message(FATAL_ERROR "systemd cannot run ZunRouter at ${VORRIK_ROUTER}: its path holds a quote, "
                      "a backslash, a line break or a tab")
endif()
string(REPLACE "%" "%%" VORRIK_ROUTER_EXEC "${VORRIK_ROUTER}")
set(VORRIK_ROUTER_EXEC "\"${VORRIK_ROUTER_EXEC}\"")
configure_file("${VORRIK_UNIT_TEMPLATE}" "${VORRIK_UNIT_WORK}/zun-router.service" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user" TYPE FILE
     FILES "${VORRIK_UNIT_WORK}/zun-router.service")
