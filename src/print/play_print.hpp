// The playback trace as text: the policy line, a line per step, the stop line; and the
// words for its places that the JSON document shares.
#pragma once

#include <string>
#include <string_view>

#include "io/output.hpp"
#include "model/play_step.hpp"

// A command list's name: in the trace's text ("pre", "post", "cell command", "button")
// and as JSON gives it ("pre", "post", "cell", "button"); null for no list.
struct PlayListName {
  const char* text = nullptr;
  const char* code = nullptr;
};
PlayListName ifoPlayListName(PlayList list);

// The policy the trace applies, as its first line says it, naming the source as
// `source` spells it: printableName's spelling in text, the name itself in JSON.
std::string ifoPlayPolicy(const PlayTrace& trace, std::string_view source);
// A step's place in words: "first play, pre 1", "title 3 (title set 1, chain 1), cells 1-4".
std::string ifoPlayPlaceText(const PlayPlace& where);

// The trace as text: the policy line, a line per step, the stop line.
void ifoPrintPlay(Output& out, const PlayTrace& trace);
