#include "register_capture.h"

void registerCaptureWindows() {}
