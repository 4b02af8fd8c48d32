// meridot-svg: draws what meridot does to the KVN_TEMP.TXT of the current directory, as an SVG
// picture on the standard output. It reads and cuts exactly as meridot does and writes no file.
#include "driver/start_up.h"
#include "driver/usage.h"
#include "frame/program.h"
#include "geometry/split_pass.h"
#include "host/posix_host.h"
#include "input/segment_file_reader.h"
#include "output/svg_picture.h"

int main(int argc, char** argv) {
  meridot::PosixHost host;
  meridot::answerCommandLine(host, meridot::Tool::kMeridotSvg,
                             meridot::commandLineRequest(argc, argv));
  meridot::Program program(host);
  meridot::ActiveProgram active(program);
  // A failure ends the run through the fatal stop, as in meridot: its report takes the place
  // of the picture and the exit status is the error number. The picture is written only once
  // it is complete.
  meridot::readSegmentFile(program);
  const meridot::SegmentTable asRead = program.table;
  meridot::splitAll(program.table, program.work);
  host.consoleOutput(meridot::svgPicture(asRead, program.table));
  meridot::normalEnd();
}
