// A recognizer whose calls fail outright as the test sets them: the failures no prepared page brings.
#include <stdint.h>

#include "scanreco.h"

namespace {
int32_t initResult = 0;
int32_t scanResult = FPRECO_CALL_FAILED;
}  // namespace

extern "C" __attribute__((visibility("default"))) void failingRecoSet(int32_t init, int32_t scan) {
    initResult = init;
    scanResult = scan;
}

extern "C" __attribute__((visibility("default"))) int32_t FpScannerInitialize(void) {
    return initResult;
}

extern "C" __attribute__((visibility("default"))) int32_t FpScanNewPage(TFpPageRecord*) {
    return scanResult;
}
