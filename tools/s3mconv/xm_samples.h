// An XM sample as one instrument of the module model, in the form the
// player's voices play: a forward loop only, at most the image's length.
#pragma once

#include <string>

#include "s3m_model.h"
#include "xm_song.h"

namespace s3m::xm {

struct StoredSample {
  s3m::Instrument instrument;
  unsigned halvings = 0;  // times the rate was halved to fit
};

// A ping-pong loop is written out both ways as one forward loop, what lies
// after a loop's end is left out, and a sample longer than the image holds
// is halved in rate until it fits (`c2spd` with it).
StoredSample store_sample(const Sample& sample, const std::string& name, double c2spd);

}  // namespace s3m::xm
