#include "release_text.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace makeintro {

namespace {

std::string cut(const std::string& text, std::size_t columns) {
  return text.size() <= columns ? text : text.substr(0, columns);
}

std::string kilobytes(std::uint32_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

std::string minutes(double seconds) {
  const long s = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// Words filled into lines of at most `columns`.
std::vector<std::string> wrap(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() > columns) lines.push_back(line), line.clear();
    if (!line.empty()) line.push_back(' ');
    line.append(cut(word, columns));
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace

std::string plain_ascii(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const char p = b >= 0x20 && b < 0x7F ? c : b <= 0x20 ? ' ' : '?';
    if (p == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += p;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string file_id_diz(const ReleaseFacts& f) {
  const std::string song = plain_ascii(f.song_title);
  std::vector<std::string> lines = {
      cut(plain_ascii(f.title), DIZ_COLUMNS),
      "",
      "An MS-DOS intro for 386 and later PCs",
      "Needs VGA and " + kilobytes(f.memory_bytes) + " free conventional",
      "memory (" + kilobytes(f.memory_alone_bytes) + " without extended memory);",
      "music on a wavetable card",
      "(SET ULTRASND=port,dma,dma,irq,irq)",
      cut("Song: " + (song.empty() ? std::string("untitled") : song), DIZ_COLUMNS),
      cut("Length " + minutes(f.song_seconds) + ", " + std::to_string(f.exe_bytes) + " bytes", DIZ_COLUMNS),
  };
  return crlf_lines(lines);
}

std::string readme_txt(const ReleaseFacts& f) {
  const std::string title = cut(plain_ascii(f.title), README_COLUMNS);
  const std::string song = plain_ascii(f.song_title);
  std::vector<std::string> lines = {title, std::string(title.size(), '='), ""};
  const auto paragraph = [&](const std::string& text) {
    for (const std::string& l : wrap(text, README_COLUMNS)) lines.push_back(l);
    lines.push_back("");
  };
  paragraph("An intro for MS-DOS: one self-contained executable, INTRO.EXE (" + std::to_string(f.exe_bytes) +
            " bytes), with its own 32-bit protected-mode runtime, a tracker-module player on a wavetable "
            "card's hardware voices and a VGA picture, caption and blob spiral. It plays \"" +
            (song.empty() ? std::string("untitled") : song) + "\" (about " + minutes(f.song_seconds) +
            ") and ends on ESC or after its timeline.");
  lines.push_back("What it needs");
  lines.push_back("-------------");
  paragraph("A 386 or later, VGA, and " + kilobytes(f.memory_bytes) + " (" + std::to_string(f.memory_bytes) +
            " bytes) of free conventional memory with at least " + kilobytes(f.memory_alone_bytes - f.memory_bytes) +
            " of extended memory, or " + kilobytes(f.memory_alone_bytes) + " (" +
            std::to_string(f.memory_alone_bytes) +
            " bytes) without any. It runs under a VCPI memory manager, an XMS driver or "
            "plain real mode. Music needs the wavetable card with " +
            std::to_string(f.card_kb) +
            " KB of memory or more and its ULTRASND variable (port, two DMA channels, two IRQs), for example:");
  lines.push_back("    SET ULTRASND=240,3,3,5,5");
  lines.push_back("");
  paragraph("Without the card (or without the variable) it runs silently with the same timing.");
  lines.push_back("On DOS");
  lines.push_back("------");
  paragraph("Copy INTRO.EXE anywhere, set ULTRASND as above and start it: INTRO");
  lines.push_back("In DOSBox");
  lines.push_back("---------");
  paragraph(
      "Enable the wavetable card in the configuration file ([gus] section: gus=true, gusbase=240, "
      "irq1=5, irq2=5, dma1=3, dma2=3; DOSBox then sets ULTRASND itself) and give it cycles=fixed 10000 "
      "or more for a new frame at every retrace. Then, in the folder of INTRO.EXE:");
  lines.push_back("    MOUNT C .");
  lines.push_back("    C:");
  lines.push_back("    INTRO");
  return crlf_lines(lines);
}

std::string archive_name(const std::string& title) {
  std::string name;
  for (const char c : title) {
    if (name.size() == 8) break;
    if (c >= 'a' && c <= 'z')
      name += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      name += c;
  }
  if (name.empty()) name = "INTRO";
  // DOS and Windows take these names, whatever the extension, for devices.
  const bool numbered = name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
                        name[3] >= '1' && name[3] <= '9';
  if (numbered || name == "CON" || name == "NUL" || name == "AUX" || name == "PRN") name += '_';
  return name + ".ZIP";
}

}  // namespace makeintro
