/*
 * A view that reaches params/Base.h only through engine/Voice.h.
 */
#pragma once

#include "engine/Voice.h"

struct View { Voice voice; };
