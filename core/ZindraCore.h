#pragma once
// The format-independent core of Zindra. Everything that makes the product
// lives here or below (engine/, the editor's libraries); a plug-in format
// adds only how its host passes audio, events, parameters, state and a
// window.
//
//   ZindraParameters.h  the control table: the 25 parameters (the VST 2.4
//                       module's record, indices fixed forever), then the
//                       controls the other formats add (Detection, VibKeep,
//                       the voice controls), one row each with identifier,
//                       name, unit, kind, range, steps, default, group, the
//                       formats that carry it and its partner rule.
//   ZindraControls.h    parameter objects made from the rows; the rules
//                       that turn a host's value into the engine's (from a
//                       normalised value or from display units, landing on
//                       the same steps); ZindraValues (one display value per
//                       control) to EngineSettings; the partner rule
//                       (MinFreq/MaxFreq) for every format.
//   ZindraPrograms.h    the factory programs of the embedded preset text, as
//                       names and engine values.
//   MidiQueue.h         a block's MIDI events replayed at their frames.
//   ZindraProduct.h     the product's name, vendor, version and address.
//   ZindraProcessor.h   the engine, the MIDI queue, the accepted sample rates
//                       and the processing loop (the input rule of
//                       engine/InputMix.h, limits, bounded slices); rate
//                       changes and resets from any thread, handed to the
//                       audio thread by AudioThreadHandoff.h.
//
// The editor is built from the embedded skin by the product's skin builder
// over a KEffect (framework/), the parameter model every editor control
// talks to; the product's own controls read the audio side through
// ZindraEditorData. A format whose editor runs apart from its audio instance
// gives the editor a parameter model of its own and a ZindraEditorData that
// reads the audio instance when it can reach it.
//
// How a format uses the core:
//   1. Build a ZindraProcessor; at each rate (refuse what isSupportedRate
//      refuses) call setSampleRate, report latency().
//   2. Turn the host's values into a ZindraValues with
//      ZindraParameterSet::valueOfDisplay (or valueOfNormalised for stored
//      normalised values), order the partners (orderPartners), and hand
//      settingsFromValues(...) to the engine: postSettings from any thread,
//      applySettings on the audio thread.
//   3. Per block: midi().clear(), push the block's events with their frames,
//      then process(inputs, n, outputs, m, frames).
//   4. Host bypass: engine().setBypass.
//
// The VST 2.4 module (plugin/Zindra) keeps its record of 25 parameters and
// runs Detection Classic; the same values through any format give the same
// output bit for bit.

#include "core/MidiQueue.h"
#include "core/ZindraControls.h"
#include "core/ZindraParameters.h"
#include "core/ZindraProcessor.h"
#include "core/ZindraPrograms.h"
