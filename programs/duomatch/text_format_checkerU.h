#pragma once

// duomatch's column and row picker.

#include "platform/styled_forms/styleable_form.h"

class TFormChooseColsAndRows : public TTMSStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormChooseColsAndRows(QWidget *parent = nullptr);
};
