// The library headers and the test frameworks, shared by every test program.
#pragma once

#include "library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
