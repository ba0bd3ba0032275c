// The fonts the window asks for by their Windows names, mapped once for the
// whole process to the metric-compatible fonts installed here. Called by the
// program's start and by every test or benchmark program that opens a window.
#pragma once

namespace trimscribe {

void InstallFontSubstitutions();

}  // namespace trimscribe
