# Installs the router's systemd user unit (lib/systemd/user/zun-router.service), its ExecStart
# naming where this installation puts ZunRouter: the prefix in force when it is installed
# (cmake --install --prefix, /usr for the package) and the programs' folder below it. DESTDIR, when
# set, stages it as every installed file.
# Wants: CMAKE_INSTALL_PREFIX; VORRIK_UNIT_TEMPLATE, the unit with @VORRIK_ROUTER@;
# VORRIK_PROGRAMS_DIR, the programs' folder below the prefix (or absolute); VORRIK_UNIT_WORK, a
# folder for the filled-in unit.
if(IS_ABSOLUTE "${VORRIK_PROGRAMS_DIR}")
  set(VORRIK_ROUTER "${VORRIK_PROGRAMS_DIR}/ZunRouter")
else()
  set(VORRIK_ROUTER "${CMAKE_INSTALL_PREFIX}/${VORRIK_PROGRAMS_DIR}/ZunRouter")
endif()
configure_file("${VORRIK_UNIT_TEMPLATE}" "${VORRIK_UNIT_WORK}/zun-router.service" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user" TYPE FILE
     FILES "${VORRIK_UNIT_WORK}/zun-router.service")
