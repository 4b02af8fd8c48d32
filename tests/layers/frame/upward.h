// A file of the frame that reaches up into the driver.
#include "frame/code_location.h"
#include "driver/driver.h"
#include "number/single.h"
