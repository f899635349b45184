/*
 * Defines the program's single instance of the exit flag, initially false.
 */
#include "platform/system/exit_flags.h"

bool global_no_check_exit = false;
