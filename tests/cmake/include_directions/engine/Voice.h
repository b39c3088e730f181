/*
 * Voice derives from Base, pulling params/Base.h into its includers.
 */
#pragma once

#include "params/Base.h"

struct Voice : Base {};
