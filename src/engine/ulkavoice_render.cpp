#include "engine/ulkavoice.h"

// Per-sample rendering of the voice module.
//
// PENDING: empty placeholders, to be filled in by the work on rendering.

void ulkavoice::getSample (double*, double*) {}
void ulkavoice::preRender() {}
void ulkavoice::startPendingNote() {}
