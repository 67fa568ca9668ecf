// add_sprite_sums and shade_sum_runs of the host build: the C++ steps.
#include "intro/blob_sums.h"

#include "intro/blob_sums_reference.h"

extern "C" {

void add_sprite_sums(std::uint8_t* sums, const std::uint8_t* sprite, int rows, int column, intro::SumRun* runs,
                     const intro::SumRun* spans) {
  intro::reference::add_sprite_sums(sums, sprite, rows, column, runs, spans);
}

void shade_sum_runs(std::uint8_t* sums, std::uint8_t* pixels, intro::SumRun* runs) {
  intro::reference::shade_sum_runs(sums, pixels, runs);
}
}
