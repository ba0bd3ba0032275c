// Point and connection panels, and the ruler conversion. Each command reads
// its fields in screen order and stops at the first bad one with a message
// and the focus on that field, before anything is changed.
#include <cmath>

#include "editor/editor.h"
#include "model/connections.h"

namespace trimscribe {

namespace {

// Both limits are inclusive and apply to values on their way into the graph or list, in Assign and
// Add. Check does not apply them, so a ruler distance that converts to 35 dB reaches Edit4 and is
// refused only when Add reads it.
constexpr double kMaxLevelDb = 30.0;
constexpr double kMaxPhaseDegrees = 180.0;

bool OutsideLevelRange(double level) {
  return level < -kMaxLevelDb || level > kMaxLevelDb;
}

bool OutsidePhaseRange(double degrees) {
  return degrees < -kMaxPhaseDegrees || degrees > kMaxPhaseDegrees;
}

// A ruler scale that is zero, infinite or not a number would turn every
// conversion into nonsense.
bool UsableScale(double scale) {
  // A negative scale passes; only zero and non-finite values fail.
  return std::isfinite(scale) && scale != 0;
}

}  // namespace

// Sets the graph point under the cursor from Edit1 and Edit2. Both fields are parsed and
// range-checked before the point is touched, so a bad phase never leaves a new level behind. The
// connection list is not changed here.
Outcome Editor::Assign() {
  if (!ready())
    return Outcome::Cancelled();
  UndoStep step(*this);
  const auto fail = [this](const char* message, Field field) { return Refuse(message, field); };
  const auto level = ParseStrictFloat(host_.Text(Field::Edit1), separators_);
  if (!level)
    return fail("Invalid Number for Amplitude", Field::Edit1);
  if (OutsideLevelRange(*level))
    return fail("Valid range for Amplitude: -30dB to 30dB", Field::Edit1);
  const auto phase = ParseStrictFloat(host_.Text(Field::Edit2), separators_);
  if (!phase)
    return fail("Invalid Number for Phase", Field::Edit2);
  if (OutsidePhaseRange(*phase))
    return fail("Valid range for Phase: -180\u00B0 to 180\u00B0", Field::Edit2);

  // The fields hold dB and degrees, the graph a linear magnitude and radians: 0 dB is stored as 1
  // and 180 degrees as pi.
  GraphPoint& point = (*state_.Graph)[state_.Cursor];
  point.Magnitude = MagnitudeFromDb(*level);
  point.Phase = RadiansFromDegrees(*phase);
  // The graph has changed whatever the repaint does.
  state_.Dirty = true;
  // The cursor moves only after the write, so the values land on the point they were typed for,
  // and the repaint then shows the readouts of the next one.
  switch (host_.AutoStep()) {
    case AutoFqStep::AutoInc:
      StepCursor(state_, CursorStep::Up);
      break;
    case AutoFqStep::AutoDec:
      StepCursor(state_, CursorStep::Down);
      break;
    case AutoFqStep::None:
      break;
  }
  host_.RepaintChart();
  return Outcome::Done();
}

Outcome Editor::AsPoint() {
  if (!ready())
    return Outcome::Cancelled();
  ShowInConnectionFields((*state_.Graph)[state_.Cursor]);
  return Outcome::Done();
}

Outcome Editor::Add() {
  if (!ready())
    return Outcome::Cancelled();
  UndoStep step(*this);
  const auto fail = [this](const char* message, Field field) { return Refuse(message, field); };
  // The lenient parser returns a plain number instead of an optional, so this range test is the
  // only refusal of the typed text itself.
  double frequency = ParseLenientFloat(host_.Text(Field::Edit3), separators_);
  if (frequency < 1.0)
    return fail("Wrong Value for Frequency", Field::Edit3);
  // A frequency beyond the grid comes back negative, which must be caught before the value is used
  // as a position.
  frequency = SnapToGrid(state_, frequency);
  if (frequency < 0)
    return fail("Frequency to high, must be < Samplerate / 2", Field::Edit3);
  const auto level = ParseStrictFloat(host_.Text(Field::Edit4), separators_);
  if (!level)
    return fail("Unable to resolve Amplitude", Field::Edit4);
  if (OutsideLevelRange(*level))
    return fail("Valid range for Amplitude is -30dB to 30dB", Field::Edit4);
  const auto phase = ParseStrictFloat(host_.Text(Field::Edit5), separators_);
  if (!phase)
    return fail("Unable to resolve Phase", Field::Edit5);
  if (OutsidePhaseRange(*phase))
    return fail("Valid range for Phase is -180\u00B0 to 180\u00B0", Field::Edit5);

  // PlaceConnection also leaves Current on the inserted or matched point, which the lookup below
  // relies on. A full list returns here, before the curve is touched.
  if (PlaceConnection(state_, frequency, *level, *phase) == PlaceResult::Full)
    return fail("Connection list is full (320 points)", Field::Edit3);
  // An update within 1 Hz keeps the matched point's own frequency; the curve
  // must run through the point as it is in the list.
  const double placed = state_.Connections[state_.Connections.Current].Frequency;
  InterpolateAround(state_, placed, *level, *phase);
  MoveCursorTo(state_, placed);
  state_.Dirty = true;
  Edit3Change();
  host_.RepaintChart();
  return Outcome::Done();
}

// The first and last points cannot be removed: with five points, Current 2 to 4 goes on to the
// question, while 1 and 5 cancel silently. The undo step starts after the question, so answering
// No involves no step at all.
Outcome Editor::Remove() {
  if (!ready())
    return Outcome::Cancelled();
  const ConnectionList& list = state_.Connections;
  if (list.Current <= 1 || list.Current >= list.Count)
    return Outcome::Cancelled();
  if (!host_.Ask("Trimscribe for Kalvoro", "Sure to remove current connection point?"))
    return Outcome::Cancelled();
  UndoStep step(*this);
  RemoveConnection(state_);
  Edit3Change();
  host_.RepaintChart();
  return Outcome::Done();
}

// Applies the same endpoint rule as Remove, so with two points or fewer nothing is editable. It
// has to run after each change to Current or Count, or the enabled state would belong to the
// previous point.
void Editor::Edit3Change() {
  if (!ready())
    return;
  const ConnectionList& list = state_.Connections;
  host_.SetConnectionEditable(list.Current > 1 && list.Current < list.Count);
}

// Turns the six ruler fields into scale factors. state_.Ruler is assigned only at the very end, so
// a refusal anywhere keeps the previous scale in force.
Outcome Editor::ReadRulerScale() {
  if (!ready())
    return Outcome::Cancelled();
  // The frequency pair is put in order on screen before the level pair is
  // read; a refused level leaves that exchange in place.
  bool failed = false;
  // Failure is reported through the flag because 0 is a legitimate level bound. Each call
  // overwrites the flag, so it must be tested before the next read.
  const auto read = [&](Field field) {
    const auto value = ParseGroupedFloat(host_.Text(field), separators_);
    failed = !value;
    return value.value_or(0);
  };
  const auto refuse = [this](Field field) {
    return Refuse(host_.Text(field) + " is not a valid value", field);
  };

  // Reference frequencies must be positive and different, and the distance
  // between their lines must not be zero: otherwise the logarithmic scale has
  // no value.
  const double a = read(Field::Edit10);
  if (failed || a <= 0)
    return refuse(Field::Edit10);
  const double b = read(Field::Edit9);
  if (failed || b <= 0 || b == a)
    return refuse(Field::Edit9);
  const double frequencyDistance = read(Field::Edit13);
  if (failed || frequencyDistance == 0)
    return refuse(Field::Edit13);
  const bool exchangeFrequencies = !(a < b);
  const double low = exchangeFrequencies ? b : a;
  const double high = exchangeFrequencies ? a : b;
  // Millimetres per unit of natural logarithm: 20 Hz to 20000 Hz over 150 mm gives 150 / ln(1000),
  // about 21.71. Dividing high by low keeps the logarithm positive.
  const double mmPerLnHz = static_cast<double>(
      frequencyDistance / std::log(static_cast<long double>(high) / static_cast<long double>(low)));
  if (!UsableScale(mmPerLnHz))
    return refuse(Field::Edit13);
  // The texts are exchanged, not reformatted numbers, so the user's own notation survives. This
  // waits until the scale has proved usable; a refusal at Edit13 leaves the fields as typed.
  if (exchangeFrequencies) {
    const std::string lowText = host_.Text(Field::Edit9);
    host_.SetText(Field::Edit9, host_.Text(Field::Edit10));
    host_.SetText(Field::Edit10, lowText);
  }

  const double top = read(Field::Edit11);
  if (failed)
    return refuse(Field::Edit11);
  const double bottom = read(Field::Edit12);
  if (failed || bottom == top)
    return refuse(Field::Edit12);
  const double levelDistance = read(Field::Edit14);
  if (failed || levelDistance == 0)
    return refuse(Field::Edit14);
  const bool exchangeLevels = top < bottom;
  const long double levelSpan = exchangeLevels ? static_cast<long double>(bottom) - top
                                               : static_cast<long double>(top) - bottom;
  const double mmPerDb = static_cast<double>(levelDistance / levelSpan);
  // The level distance also spans a full turn of phase. With 100 mm between 20 dB and -20 dB, the
  // scales are 2.5 mm per dB and about 0.278 mm per degree.
  const double mmPerDegree = static_cast<double>(levelDistance / 360.0L);
  if (!UsableScale(mmPerDb) || !UsableScale(mmPerDegree))
    return refuse(Field::Edit14);

  if (exchangeLevels) {
    const std::string topText = host_.Text(Field::Edit12);
    host_.SetText(Field::Edit12, host_.Text(Field::Edit11));
    host_.SetText(Field::Edit11, topText);
  }
  // Only frequency needs an origin: 0 mm is the low frequency, whereas 0 mm is simply 0 dB and 0
  // degrees on the other two scales.
  state_.Ruler = {low, mmPerLnHz, mmPerDb, mmPerDegree};
  return Outcome::Done();
}

// Converts the distances in Edit6 to Edit8 into Edit3 to Edit5. Each result is written as soon as
// its own distance converts, so a refusal at Edit8 leaves the new frequency and level on screen.
Outcome Editor::Check() {
  if (!ready())
    return Outcome::Cancelled();
  // Putting a reversed pair of ruler values in order changes the ruler fields.
  UndoStep step(*this);
  if (Outcome scale = ReadRulerScale(); !scale.done())
    return scale;
  const auto refuse = [this](Field field, const char* what) {
    return Refuse(host_.Text(field) + what, field);
  };
  const RulerScale& ruler = state_.Ruler;

  // With a low frequency of 20 Hz and 21.71 mm per logarithmic unit, 75 mm gives 20 * exp(3.454),
  // about 632 Hz, before snapping to the grid.
  const double frequencyMm = ParseLenientFloat(host_.Text(Field::Edit6), separators_);
  if (frequencyMm < 0)
    return refuse(Field::Edit6, " is not a valid frequency value.");
  // Far beyond the grid the product overflows; SnapToGrid still answers -10.
  const double frequency = SnapToGrid(
      state_,
      static_cast<double>(ruler.LowFrequency *
                          std::exp(static_cast<long double>(frequencyMm) / ruler.MmPerLnHz)));
  host_.SetText(Field::Edit3, FrequencyText(frequency));

  const auto levelMm = ParseStrictFloat(host_.Text(Field::Edit7), separators_);
  // At 2.5 mm per dB, 25 mm reads as 10 dB. The 0 for unreadable text is never shown, since the
  // next test refuses it; the finite test catches a division that overflows.
  const double level = levelMm ? *levelMm / ruler.MmPerDb : 0;
  if (!levelMm || !std::isfinite(level))
    return refuse(Field::Edit7, " is not a valid amplitude value.");
  host_.SetText(Field::Edit4, LevelText(level));

  const auto phaseMm = ParseStrictFloat(host_.Text(Field::Edit8), separators_);
  const double phase = phaseMm ? *phaseMm / ruler.MmPerDegree : 0;
  if (!phaseMm || !std::isfinite(phase))
    return refuse(Field::Edit8, " is not a valid phase value.");
  host_.SetText(Field::Edit5, PhaseText(phase));
  return Outcome::Done();
}

Outcome Editor::AddConnection() {
  if (!ready())
    return Outcome::Cancelled();
  UndoStep step(*this);
  // After a refused reading the connection fields hold older values: placing
  // a point from them would not be what the user measured.
  if (Outcome reading = Check(); !reading.done())
    return reading;
  // Add reads back the texts Check has just written, so measured points pass the same range tests
  // as typed ones.
  return Add();
}

// The inverse of Check's conversion. It reads the ruler fields itself instead of state_.Ruler, so
// it works without an earlier Check and changes neither fields nor state.
std::optional<RulerDistances> Editor::RulerFromPoint(const GraphPoint& point) const {
  double values[6];
  const Field fields[6] = {Field::Edit10, Field::Edit9,  Field::Edit13,
                           Field::Edit11, Field::Edit12, Field::Edit14};
  for (int i = 0; i < 6; ++i) {
    // A zero in any of the six fields, a level bound included, yields no distances.
    const auto value = ParseGroupedFloat(host_.Text(fields[i]), separators_);
    if (!value || *value == 0)
      return std::nullopt;
    values[i] = *value;
  }
  const long double f10 = values[0], f9 = values[1], frequencyDistance = values[2];
  const long double a11 = values[3], a12 = values[4], levelDistance = values[5];
  if (f10 <= 0 || f9 <= 0 || f9 == f10 || a11 == a12 || point.Frequency <= 0 ||
      point.Magnitude <= 0)
    return std::nullopt;

  // With 20 Hz, 20000 Hz and 150 mm, a point at 632.5 Hz lies at 75 mm. With levels 20 and -20
  // over 100 mm, 10 dB is 25 mm, and a phase of pi/2 is also 25 mm.
  const RulerDistances distances{
      static_cast<double>(frequencyDistance * std::log(point.Frequency / f10) / std::log(f9 / f10)),
      static_cast<double>(levelDistance * DbFromMagnitude(point.Magnitude) / (a11 - a12)),
      static_cast<double>(levelDistance * point.Phase / (2 * kPi))};
  if (!std::isfinite(distances.Frequency) || !std::isfinite(distances.Level) ||
      !std::isfinite(distances.Phase))
    return std::nullopt;
  return distances;
}

// Moves to the neighbouring connection point and stops at either end without wrapping. At an end
// the fields and chart are still refreshed.
void Editor::StepConnection(bool up) {
  if (!ready())
    return;
  ConnectionList& list = state_.Connections;
  if (up && list.Current < list.Count)
    ++list.Current;
  if (!up && list.Current > 1)
    --list.Current;

  std::optional<RulerDistances> distances;
  // An empty list can have Current at 1 with Count at 0, as Load sets it; this test keeps that
  // slot from being read as a point.
  if (list.Current >= 1 && list.Current <= list.Count) {
    const GraphPoint& point = list[list.Current];
    MoveCursorTo(state_, point.Frequency);
    distances = RulerFromPoint(point);
  }
  // Blank fields keep the previous point's distances from being taken for this one's.
  if (!distances) {
    for (Field field : {Field::Edit6, Field::Edit7, Field::Edit8})
      host_.SetText(field, "");
  } else if (up) {
    // Each direction formats its distances with its own calls, so a change to the rounding has to
    // be made in both branches.
    host_.SetText(Field::Edit6, Format(distances->Frequency, 3, 1));
    host_.SetText(Field::Edit7, Format(distances->Level, 3, 1));
    host_.SetText(Field::Edit8, Format(distances->Phase, 3, 1));
  } else {
    host_.SetText(Field::Edit6, FrequencyText(distances->Frequency));
    host_.SetText(Field::Edit7, LevelText(distances->Level));
    host_.SetText(Field::Edit8, PhaseText(distances->Phase));
  }
  Edit3Change();
  host_.RepaintChart();
}

}  // namespace trimscribe
