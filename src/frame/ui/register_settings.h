#pragma once

// Makes these windows known to the main window's buttons.
void registerSettingsWindows();
