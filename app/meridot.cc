// meridot: cuts the segments of KVN_TEMP.TXT where they meet and writes the plot file TEMP.TXT.
#include "driver/start_up.h"
#include "driver/usage.h"
#include "frame/program.h"
#include "host/posix_host.h"

int main(int argc, char** argv) {
  meridot::PosixHost host;
  meridot::answerCommandLine(host, meridot::Tool::kMeridot,
                             meridot::commandLineRequest(argc, argv));
  meridot::Program program(host);
  meridot::startUp(program);
}
