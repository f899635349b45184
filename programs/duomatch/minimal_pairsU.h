#pragma once

// duomatch's main form.

#include "framework/ui/utilities_base_repository_form.h"

class TFormMinimalPairs : public TUtilitiesBaseRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormMinimalPairs(QWidget *parent = nullptr);
};
