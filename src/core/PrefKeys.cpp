/*
 * Passes typed reads and writes straight to Prefs under each preference's key, holding no copy, so
 * a change made elsewhere shows on the next read.
 */
#include "src/core/PrefKeys.h"

#include "engine/io/Prefs.h"

namespace nw {

int IntPref::Get() const { return Prefs::GetInt(key, defaultValue); }
void IntPref::Set(int value) const { Prefs::SetInt(key, value); }
bool IntPref::Exists() const { return Prefs::HasKey(key); }
void IntPref::Delete() const { Prefs::DeleteKey(key); }

float FloatPref::Get() const { return Prefs::GetFloat(key, defaultValue); }
void FloatPref::Set(float value) const { Prefs::SetFloat(key, value); }
bool FloatPref::Exists() const { return Prefs::HasKey(key); }
void FloatPref::Delete() const { Prefs::DeleteKey(key); }

// Only the key's presence counts, so a flag is cleared with Delete.
bool FlagPref::IsSet() const { return Prefs::HasKey(key); }
void FlagPref::Set() const { Prefs::SetInt(key, 1); }
void FlagPref::Delete() const { Prefs::DeleteKey(key); }

}  // namespace nw
