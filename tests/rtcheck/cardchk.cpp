// CARDCHK.EXE: what the card driver finds, for the end-to-end harness: the
// card's base port and memory by probing, as INTRO.EXE finds them, and the
// DMA channels and IRQs of its ULTRASND variable, on one line:
//   card 240h 1024 KB dma 3 3 irq 5 5
// ("card none" without one; FF for a field ULTRASND does not give), then
// leaves through exit_realmode.
#include "gus/gus.h"
#include "platform/platform.h"
#include "report.h"

extern "C" void program_main() {
  gus::gus_detect();
  check::Text text;
  const gus::CardState& c = gus::card;
  if (c.gus_dram_banks == 0) {
    text << "card none";
  } else {
    text << "card " ;
    text.hex(c.gus_base_port, 3) << "h " ;
    text.dec(c.gus_dram_banks * 256u) << " KB dma ";
    text.dec(c.gus_dma1) << " ";
    text.dec(c.gus_dma2) << " irq ";
    text.dec(c.gus_irq1) << " ";
    text.dec(c.gus_irq2);
  }
  check::line(text);
  platform::leave_protected_mode(platform::program_header().runtime_segment, platform::exit_realmode_offset());
}
