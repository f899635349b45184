#include "platform/runtime/exit_flags.h"

bool global_no_check_exit = false;
