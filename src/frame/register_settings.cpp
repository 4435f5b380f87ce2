/*
 * Defines registerSettingsWindows with an empty body, so calling it registers nothing.
 */
#include "register_settings.h"

void registerSettingsWindows() {}
