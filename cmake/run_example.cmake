# Runs meridot on the sample input in a directory of its own and shows the plot file.
# Arguments: -DMERIDOT=<binary> -DINPUT=<sample> -DWORKDIR=<directory>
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
