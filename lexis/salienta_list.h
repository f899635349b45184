#pragma once

// The key-word list that travels inside a saved word list. Its rows come with the key-words
// run; until then the list is saved and read as the list base's body without rows, and a
// stored list that holds key-word rows fails to read rather than being misread.

#include "model/work_base.h"

class TSalientaList : public TLXYoungerSister
{
public:
    TSalientaList(TLXBaseHolder *holder, TLXEldestSister *elder);
};
