// Precompiled once for every test executable: the forms' headers and GoogleTest.
#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "widgets.h"
