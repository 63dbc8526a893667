// The buttons of a disc's menu cells for the playback machine: each cell's first
// navigation pack that brings buttons, read from the menu VOB as the command listing
// reads it, each menu chain once.
#pragma once

#include "model/disc_files.hpp"
#include "model/playback.hpp"
#include "source/disc.hpp"

// A button source over the run's copy of the disc's files, which must outlive it. Read
// errors and cut tables stay quiet: the overview and the listing say them.
ButtonSource ifoDiscButtons(DiscFiles& files);
// The same over a copy of its own of `disc`, which must outlive it.
ButtonSource ifoDiscButtons(const Disc& disc);
