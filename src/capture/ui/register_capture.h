#pragma once

// Makes the capture windows known to the main window's buttons.
void registerCaptureWindows();
