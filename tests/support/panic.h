// Expecting a panic in a test: the suite uses the helper that users get,
// vesk/testing.h (the statement runs inside a catch point with standard
// error captured; VESK_EXPECT_PANIC matches the report). GoogleTest comes
// first, so that the header defines the macro.
#pragma once

#include <gtest/gtest.h>

#include "vesk/testing.h"
