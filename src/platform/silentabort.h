#pragma once

#include <exception>
#include <functional>

// A handler that has already told the operator what went wrong ends itself by throwing SilentAbort;
// the guard around every slot swallows it. Any other exception is shown as an error box.
struct SilentAbort : std::exception {
    const char* what() const noexcept override { return "silent abort"; }
};

[[noreturn]] inline void abortSilently() {
    throw SilentAbort();
}

// Runs body; swallows SilentAbort, shows any other exception's text in an error box with the
// application title. Returns false when the body did not complete.
bool runGuarded(const std::function<void()>& body);

// For connect(): guarded(this, &Tfrm_x::RzBitBtn_okClick)
template <typename T, typename... Args>
auto guarded(T* object, void (T::*method)(Args...)) {
    return [object, method](Args... args) { runGuarded([&] { (object->*method)(args...); }); };
}
