// Precompiled once for every test executable: the forms' headers and GoogleTest.
#pragma once

#include "widgets.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
