#include "runtime/conc_menu_options.h"

int ConcColouring_OptionsToTagnumber(int option)
{
    return option == 0 ? 138 : -1;
}

int Conc_display_optionsToTagnumber(int option)
{
    switch (option) {
    case 0:
        return 100;
    case 3:
        return 101;
    case 4:
        return 112;
    default:
        return -1;
    }
}

int Conc_TagHide_optionsToTagnumber(int option)
{
    return option >= 0 && option <= 4 ? 117 + option : -1;
}
