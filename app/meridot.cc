// meridot: cuts the segments of KVN_TEMP.TXT where they meet and writes the plot file TEMP.TXT.
#include "frame/fatal_stop.h"
#include "frame/program.h"
#include "host/posix_host.h"

int main() {
  meridot::PosixHost host;
  meridot::Program program(host);
  meridot::startUp(program);
}
