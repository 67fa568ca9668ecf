// Instrument records: the stored (delta-coded) sample bytes, the loop points
// and the frequency dividend, placed at a DRAM address.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "convert.h"
#include "diagnostics.h"
#include "s3m_model.h"

namespace s3m {

// Stored bytes hold what the card is to play followed by one guard byte: for
// a loop, the loop's first byte (the card interpolates from the loop's last
// byte towards the byte after it, which must then be where the loop resumes);
// without a loop, a silent byte where the voice stops. Data after a loop's
// end is never heard and is not stored. factors[i] (1 where missing) stores
// instrument i's sample at that multiple of its rate. Refuses samples that
// need more than 65,535 stored bytes.
std::vector<InstrumentRecord> make_instrument_records(const Module& module, unsigned count, unsigned channel_count,
                                                      std::span<const unsigned> factors, Warnings& warnings);

// Sets the voice addresses of a record whose first byte lies at this DRAM
// byte address (only for records with stored bytes).
void locate_record(InstrumentRecord& record, std::uint32_t dram_address);

// Each stored byte is the difference from the previous card byte; the
// player's upload starts its running sum at 80h, so the sum of the deltas up
// to byte k equals the unsigned sample value k.
std::vector<std::uint8_t> delta_code(const std::vector<std::uint8_t>& unsigned_samples);

}  // namespace s3m
