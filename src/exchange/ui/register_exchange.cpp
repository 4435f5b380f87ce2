#include "register_exchange.h"

#include "childwindows.h"

void registerExchangeWindows() {
    // Each exchange window adds its entry here as it is built.
}
