#include "sanesession.h"

namespace sanesession {

namespace {

struct Holder {
    scannertypes::Family family = scannertypes::Family::None;
    std::function<void()> release;
};

std::optional<Holder>& current() {
    static std::optional<Holder> holder;
    return holder;
}

}  // namespace

void claim(scannertypes::Family family) {
    if (current() && current()->family != family) release();
}

void hold(scannertypes::Family family, std::function<void()> release) {
    current() = Holder{family, std::move(release)};
}

void release() {
    if (!current()) return;
    // Taken out first: a release that fails has still ended the hold.
    const std::function<void()> letGo = std::move(current()->release);
    current().reset();
    if (!letGo) return;
    try {
        letGo();
    } catch (...) {
        // A device that fails to close has nothing more to close.
    }
}

std::optional<scannertypes::Family> holder() {
    return current() ? std::optional<scannertypes::Family>(current()->family) : std::nullopt;
}

}  // namespace sanesession
