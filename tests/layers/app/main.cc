// The top includes what it likes below it.
#include "driver/start_up.h"
#include "host/posix_host.h"
