#pragma once

#include <functional>
#include <optional>

#include "scannertypes.h"

// libsane is one per process, and the scanner libraries and the TWAIN acquisition each open it for
// themselves: a second user that initialises or exits it under the first one's open device breaks
// both. This is the one owner of the session. A family that keeps SANE past its run says so with
// hold(); any other family claims it before its run, and the holder lets go first.
namespace sanesession {

// Before a family uses SANE (a run, the settings window's pre-scan): a holder of another family
// lets go of it first. The family's own earlier hold stands.
void claim(scannertypes::Family family);
// The family keeps SANE after this run; release lets go of it (called at most once).
void hold(scannertypes::Family family, std::function<void()> release);
// The holder lets go now (at exit); nothing when none holds it.
void release();
// The family that holds SANE past its run, if any.
std::optional<scannertypes::Family> holder();

}  // namespace sanesession
