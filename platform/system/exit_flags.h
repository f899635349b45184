#pragma once

// Set by a fast exit: the program ends without asking about unsaved work.
extern bool global_no_check_exit;
