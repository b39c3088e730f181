/*
 * Gives each of the voice module's per-value change functions a body. Every one takes a single
 * float and leaves it unnamed, so the compiler raises no unused-parameter warning. As written,
 * none of them reads the value, writes a member or produces output. A call with any value,
 * including NaN or one outside its parameter's range, therefore returns with the module unchanged.
 * The functions do not depend on each other, so they can be called in any order and as often as
 * wanted.
 */
#include "engine/ulkavoice.h"

// The sound callbacks of the voice module's engine parameters.
//
// PENDING: empty placeholders, to be filled in by the work on the parameter
// callbacks.

void ulkavoice::portamentoChanged (float) {}
void ulkavoice::pitchbendAmountChanged (float) {}
void ulkavoice::octaveChanged (float) {}
void ulkavoice::vco1CoarseChanged (float) {}
void ulkavoice::vco2CoarseChanged (float) {}
void ulkavoice::globalTuneChanged (float) {}
void ulkavoice::vco1PulseWidthChanged (float) {}
void ulkavoice::vco2PulseWidthChanged (float) {}
void ulkavoice::vco1MixChanged (float) {}
void ulkavoice::vco2MixChanged (float) {}
void ulkavoice::vco1ModulationChanged (float) {}
void ulkavoice::vco2ModulationChanged (float) {}
void ulkavoice::vcoSyncChanged (float) {}
void ulkavoice::vco3MixChanged (float) {}
void ulkavoice::vco3OutWaveChanged (float) {}
void ulkavoice::vco3ExternalSourceChanged (float) {}
void ulkavoice::vco3EnvSourceChanged (float) {}
void ulkavoice::vco1ModulationSourceChanged (float) {}
void ulkavoice::vco2ModulationSourceChanged (float) {}
void ulkavoice::filterModulationSourceChanged (float) {}
void ulkavoice::filterModulationDepthChanged (float) {}
void ulkavoice::pressureAmountChanged (float) {}
void ulkavoice::amplitudePressureChanged (float) {}
void ulkavoice::vco1ModulationPressureChanged (float) {}
void ulkavoice::vco2ModulationPressureChanged (float) {}
void ulkavoice::lfoRatePressureChanged (float) {}
void ulkavoice::lfoWaveChanged (float) {}
void ulkavoice::lfoRateChanged (float) {}
void ulkavoice::lfoSyncRateChanged (float) {}
void ulkavoice::lfoIntroChanged (float) {}
void ulkavoice::lfoSyncIntroChanged (float) {}
void ulkavoice::vco3IntroChanged (float) {}
void ulkavoice::vco3SyncIntroChanged (float) {}
void ulkavoice::filterCutoffChanged (float) {}
void ulkavoice::filterResonanceChanged (float) {}
void ulkavoice::filterResonanceVelocityChanged (float) {}
void ulkavoice::filterModeChanged (float) {}
void ulkavoice::filterModeVelocityChanged (float) {}
void ulkavoice::filterVelFncChanged (float) {}
void ulkavoice::filterKeyscaleCentreChanged (float) {}
void ulkavoice::filterKeyscaleCurveChanged (float) {}
void ulkavoice::bandpassChanged (float) {}
void ulkavoice::vco1AmplitudeVelocityChanged (float) {}
void ulkavoice::vco2VelocityChanged (float) {}
void ulkavoice::vco3VelocityChanged (float) {}
void ulkavoice::vco1ModulationVelocityChanged (float) {}
void ulkavoice::vco2ModulationVelocityChanged (float) {}
void ulkavoice::amplitudeChanged (float) {}
void ulkavoice::amplitudeVelocityChanged (float) {}
void ulkavoice::env1VelocityChanged (float) {}
void ulkavoice::env2VelocityChanged (float) {}
void ulkavoice::panChanged (float) {}
void ulkavoice::muteChanged (float) {}
void ulkavoice::soloChanged (float) {}
