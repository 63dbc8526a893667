#include "io/json_output.hpp"

bool JsonOutput::emit() {
  if (!stopped_) {
    out_.printText(json_.text());
    if (!out_.stopped()) {
      json_.clearText();
      json_.checkpoint(printed_);
      anyPrinted_ = true;
      return true;
    }
    stopped_ = true;
    // What went out ends at the last checkpoint; when nothing did, the first piece goes
    // with the closing, and the checkpoint is where it ends.
    if (anyPrinted_) {
      kept_ = 0;
    } else {
      kept_ = json_.text().size();
      json_.checkpoint(printed_);
    }
  }
  json_.cutText(kept_);
  return false;
}

bool JsonOutput::finish() {
  if (!stopped_) {
    if (json_.depth() == 0) {
      json_.lineEnd();
    }
    emit();
  }
  if (!out_.cutAtBudget()) {
    return false;
  }
  // Back to what the printed text has open, whatever was written after it.
  json_.cutText(kept_);
  json_.restore(printed_);
  const bool cut = json_.depth() > 0;
  if (cut) {
    json_.closeTruncated();
    json_.lineEnd();
  }
  out_.printPastBudget(json_.text());
  return cut;
}
