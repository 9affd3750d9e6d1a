// The script library's headers and the test framework's, precompiled for
// every test source that reaches the script headers
// (cmake/ScriptHeaders.cmake).
#include "ScriptHeaders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
