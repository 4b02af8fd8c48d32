# Runs meridot on the sample input in a directory of its own and shows the plot file, then
# draws the same run with meridot-svg into cuts.svg beside it.
# Arguments: -DMERIDOT=<binary> -DMERIDOT_SVG=<binary> -DINPUT=<sample> -DWORKDIR=<directory>
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
file(COPY_FILE "${INPUT}" "${WORKDIR}/KVN_TEMP.TXT")
execute_process(COMMAND "${MERIDOT}" WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE status)
message("meridot exit status: ${status}")
if(EXISTS "${WORKDIR}/TEMP.TXT")
  file(READ "${WORKDIR}/TEMP.TXT" plot)
  message("${WORKDIR}/TEMP.TXT:\n${plot}")
else()
  message("no TEMP.TXT was written")
endif()
# The picture is drawn from KVN_TEMP.TXT alone, so the plot file beside it does not matter.
execute_process(COMMAND "${MERIDOT_SVG}" WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_FILE "${WORKDIR}/cuts.svg" RESULT_VARIABLE svgStatus)
message("meridot-svg exit status: ${svgStatus}; the picture: ${WORKDIR}/cuts.svg")
