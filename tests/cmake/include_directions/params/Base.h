/*
 * An empty type at the bottom of the include chain.
 */
#pragma once

struct Base {};
