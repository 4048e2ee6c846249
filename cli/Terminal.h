// The terminal qmss draws its live lines on: whether there is one, and how
// wide it is, so that a live line never wraps (a wrapped line breaks the
// redraw in place: the cursor goes back up too few rows).
#pragma once

#include <cstdio>
#include <string>

// Whether out is a terminal (a console on Windows) that takes the redraw in
// place; a "dumb" terminal does not.
bool IsLiveTerminal(FILE* out);
// Its width in columns now (it may have been resized): the system's figure,
// else $COLUMNS, else 80.
int TerminalColumns(FILE* out);
// text cut to columns - 1 characters: a character in the last column makes
// some terminals wrap at once.
std::string FitToColumns(const std::string& text, int columns);
