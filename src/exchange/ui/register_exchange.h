#pragma once

// Makes the exchange windows known to the main window's buttons.
void registerExchangeWindows();
