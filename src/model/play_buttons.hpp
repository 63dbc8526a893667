// The buttons of a disc's menu cells for the playback machine: each cell's first
// navigation pack that brings buttons, read from the menu VOB as the command listing
// reads it, each menu chain once.
#pragma once

#include "source/disc.hpp"
#include "model/playback.hpp"

// A button source over `disc`, which must outlive it. Read errors and cut tables stay
// quiet: the overview and the listing say them.
ButtonSource ifoDiscButtons(const Disc& disc);
