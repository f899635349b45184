#pragma once

// The menu items of a concordance's display, colouring and tag-hiding options: the tag of the
// command that switches each option, or -1 for an option that has no menu item.

// Colouring options 0 to 2: option 0 is tag 138.
int ConcColouring_OptionsToTagnumber(int option);
// Display options 0 to 4: option 0 is tag 100, 3 is 101, 4 is 112.
int Conc_display_optionsToTagnumber(int option);
// Tag-hiding options 0 to 4: tags 117 to 121.
int Conc_TagHide_optionsToTagnumber(int option);
