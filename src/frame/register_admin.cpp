/*
 * Defines registerAdminWindows with an empty body, so calling it registers nothing.
 */
#include "register_admin.h"

void registerAdminWindows() {}
