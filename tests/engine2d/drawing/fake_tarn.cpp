// Every drawing object of this test program takes its engine reference here.
#include "support/FakeTarn.h"

FAKE_TARN_DEFINE_CREATE
