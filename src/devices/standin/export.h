#pragma once

// Entry points of our stand-in libraries: C linkage, the only symbols they export. Every entry
// catches everything; nothing may throw across the C boundary into the program.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
