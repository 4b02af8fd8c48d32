// meridot-svg: draws what meridot does to a segment file (KVN_TEMP.TXT of the current
// directory unless a path is given) as an SVG picture, or exports every piece as WKT, GeoJSON
// or CSV; on the standard output, or into the file given to -o. It reads and cuts exactly as
// meridot does and writes no plot file. A failure: one line on the standard error, nothing on
// the standard output, meridot's error number as the exit status.
#include "driver/companion.h"
#include "driver/usage.h"
#include "frame/program.h"
#include "host/posix_host.h"

int main(int argc, char** argv) {
  meridot::PosixHost host;
  meridot::answerCommandLine(host, meridot::Tool::kMeridotSvg,
                             meridot::commandLineRequest(argc, argv));
  const meridot::CompanionCommandLine commandLine = meridot::companionCommandLine(argc, argv);
  if (!commandLine.options) meridot::refuseCommandLine(host, commandLine.mistake);
  meridot::Program program(host);
  meridot::ActiveProgram active(program);
  meridot::runCompanion(program, *commandLine.options);
}
