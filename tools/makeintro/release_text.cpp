/*
 * Writes the texts that go with a release: FILE_ID.DIZ, the readme, credit and banner lines, the
 * archive's name and the words in its web page. Text of unknown encoding goes through song_text,
 * which yields UTF-8, and then dos_text, which reduces UTF-8 to ASCII; file_id_diz and readme_txt
 * chain the two in that order for the song's title. The titles in these two texts go through
 * plain_ascii instead, which works byte by byte. Finished lines are wrapped or cut to a column
 * limit and joined with CRLF.
 */
#include "release_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace makeintro {

namespace {

// Counts bytes, which equal columns only in single-byte text; a multi-byte UTF-8 character could
// be split.
std::string cut(const std::string& text, std::size_t columns) {
  return text.size() <= columns ? text : text.substr(0, columns);
}

// Rounds up, so a stated need is not below the real one: 1025 bytes read as 2 KB.
std::string kilobytes(std::uint32_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

// Rounds to whole seconds before splitting them, so 59.7 gives 1:00 and not 0:60.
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
    // The 1 is the joining space: with 10 columns, two words of five letters need 11 and go on
    // separate lines. A word longer than a whole line is cut and its rest is lost. Text without
    // words gives no lines at all.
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

// The plain letters of U+00C0..U+017F (Latin-1's letters and Latin
// Extended-A); "" for the one sign among them with no ASCII form.
constexpr const char* LATIN[] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",  // U+00C0
    "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "TH", "ss",  // U+00D0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // U+00E0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",  // U+00F0
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",  // U+0100
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",  // U+0110
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",  // U+0120
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",  // U+0130
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "'n", "N", "n", "O", "o", "O", "o",  // U+0140
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",  // U+0150
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",  // U+0160
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",  // U+0170
};

// Code page 437's upper half: its letters, signs, box and block pieces.
constexpr char16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The two excluded code points are the multiplication and division signs, which sit among the
// letters of Latin-1.
bool latin_letter(char32_t c) { return c >= 0xC0 && c < 0x180 && c != 0xD7 && c != 0xF7; }

// Handles code points up to U+FFFF, which covers what song_text passes: Latin-1 and the CP437
// table. U+00E9, for example, becomes the bytes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The ASCII form of one character other than printable ASCII; nullptr when
// it has none.
const char* ascii_form(char32_t c) {
  // The range test keeps the index inside the table's 192 entries. An empty entry is turned into
  // nullptr, so that dos_text reports the character as dropped instead of losing it silently.
  if (c >= 0xC0 && c < 0x180) return *LATIN[c - 0xC0] != '\0' ? LATIN[c - 0xC0] : nullptr;
  switch (c) {
    case 0xA0: case 0x2002: case 0x2003: case 0x2009: return " ";
    case 0xA9: return "(c)";
    case 0xAE: return "(R)";
    case 0xAB: case 0xBB: case 0x201C: case 0x201D: case 0x201E: return "\"";
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return "'";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return "-";
    case 0x2026: return "...";
    default: return nullptr;
  }
}

// The character at `text[at]` and its length in bytes; length 0 where the
// bytes are not UTF-8 (a stray continuation, a cut or overlong sequence, a
// surrogate, past U+10FFFF).
std::pair<char32_t, std::size_t> decode(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  // The lead byte gives the length; 0 marks a continuation byte, which cannot start a character.
  // Callers must test the length and not the character, since a NUL byte decodes properly as
  // character 0 with length 1.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return {0, 0};
  // Keeps the payload bits of the lead byte: for length 3 the mask is 0x7F >> 3 = 0x0F.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return {0, 0};
    c = c << 6 | (byte(at + k) & 0x3F);
  }
  // Indexed by length, the smallest value that needs that many bytes. C1 BF decodes to 0x7F, below
  // the 0x80 for two bytes, and is refused as overlong.
  constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return {0, 0};
  return {c, length};
}

// Single quotes pass unchanged, so an attribute that takes this text must be in double quotes, as
// those of release_page_html are.
std::string html_escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// `html` with the text between `open` and the next `close` replaced.
void replace_between(std::string& html, const std::string& open, const std::string& close, const std::string& text) {
  // `close` is searched for only after `open`, and a missing `open` carries npos on to `end`, so
  // one test covers both. The two marks stay in place; only the first pair is filled.
  const std::size_t at = html.find(open);
  const std::size_t end = at == std::string::npos ? at : html.find(close, at + open.size());
  if (end == std::string::npos) throw std::runtime_error("the page has no " + open + "..." + close);
  html.replace(at + open.size(), end - at - open.size(), text);
}

// Inserts at the first occurrence. A missing mark throws, so a page that cannot take the words is
// not passed on without them.
void insert_before(std::string& html, const std::string& mark, const std::string& text) {
  const std::size_t at = html.find(mark);
  if (at == std::string::npos) throw std::runtime_error("the page has no " + mark);
  html.insert(at, text);
}

// How long it runs, its ending, and ESC.
std::string running_words(const ReleaseFacts& f) {
  const std::string runs = minutes(f.running_seconds);
  if (f.to_song_end) return "to its end, fades out and ends: " + runs + " in all. ESC ends it at once.";
  return "and ends after " + runs + (f.fades_out ? ", fading out over its last 3 seconds" : "") +
         ", or at once on ESC.";
}

}  // namespace

// Valid UTF-8 is returned with only its ASCII controls blanked. Other text is taken as CP437 or
// Latin-1, whichever turns more high bytes next to ASCII letters into letters. In "Bj?rn" with
// byte 94 at the mark, CP437 reads a letter and Latin-1 a control, so CP437 wins; with byte F6
// there, CP437 reads a division sign and Latin-1 a letter, so Latin-1 wins.
std::string song_text(const std::string& bytes) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const auto cp437 = [](unsigned char b) -> char32_t { return b < 0x80 ? b : CP437_HIGH[b - 0x80]; };
  std::string cleaned = bytes;
  for (char& c : cleaned) {
    // Blanked before the UTF-8 test, because bad_utf8_at also refuses controls and would otherwise
    // send valid UTF-8 into the guess below.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  if (bad_utf8_at(cleaned) == std::string::npos) return cleaned;
  // Each reading scores the bytes it reads as letters beside a plain letter.
  int as_cp437 = 0, as_latin1 = 0;
  const auto beside_letter = [&](std::size_t k) {
    // The bound also covers k + 1 past the last byte. byte() yields an unsigned value, which
    // std::isalpha requires.
    const auto ascii_letter = [&](std::size_t at) { return at < bytes.size() && std::isalpha(byte(at)) != 0; };
    return (k > 0 && ascii_letter(k - 1)) || ascii_letter(k + 1);
  };
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // Bytes below 0x80 read the same both ways and say nothing about the encoding.
    if (byte(k) < 0x80 || !beside_letter(k)) continue;
    as_cp437 += latin_letter(cp437(byte(k)));
    as_latin1 += latin_letter(byte(k));
  }
  std::string out;
  for (const char c : cleaned) {
    const auto b = static_cast<unsigned char>(c);
    // Latin-1's C1 controls are no text: blanks, as the controls below them.
    append_utf8(out, as_latin1 > as_cp437 ? (b >= 0x80 && b < 0xA0 ? U' ' : char32_t{b}) : cp437(b));
  }
  return out;
}

// Characters with no ASCII form are collected in `dropped` in their original bytes, so a caller
// can name them. Controls land there too, since ascii_form has no entry for them.
DosText dos_text(const std::string& utf8) {
  DosText out;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto [c, length] = decode(utf8, at);
    // An undecodable byte is consumed alone, so the loop always advances and picks up again at the
    // next valid character.
    const std::size_t used = length == 0 ? 1 : length;
    if (c >= 0x20 && c < 0x7F) {
      out.text += static_cast<char>(c);
    } else if (const char* form = length == 0 ? nullptr : ascii_form(c)) {
      out.text += form;
    } else {
      out.dropped.push_back(utf8.substr(at, used));
    }
    at += used;
  }
  // Blanks as one space, none at either end (a dropped word leaves none).
  std::string text;
  for (const char c : out.text) {
    // Done after the substitutions, so the blanks on both sides of a dropped character merge into
    // one.
    if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
    text += c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  out.text = text;
  return out;
}

// Stricter than UTF-8 itself: ASCII controls, DEL and U+0080 to U+009F are refused although they
// decode. The result is a byte offset, or npos when the whole text passes.
std::size_t bad_utf8_at(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = decode(text, at);
    if (length == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0)) return at;
    at += length;
  }
  return std::string::npos;
}

std::size_t utf8_length(const std::string& text) {
  std::size_t count = 0;
  // Counts the bytes that are not continuations, one per character in valid UTF-8: C3 A9 counts as
  // 1.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Parts that are empty take their separators with them: A, B and 1994 give "by A / B, 1994", a
// year alone gives "1994", and nothing gives an empty string. A year of 0 or below means none.
std::string credit_line(const std::string& author, const std::string& group, int year) {
  std::string names = author;
  if (!group.empty()) names += (names.empty() ? "" : " / ") + group;
  const std::string when = year > 0 ? std::to_string(year) : "";
  if (names.empty()) return when;
  return "by " + names + (when.empty() ? "" : ", " + when);
}

std::vector<std::string> diz_credit_lines(const ReleaseFacts& f) {
  return wrap(credit_line(f.author, f.group, f.year), DIZ_COLUMNS);
}

// The year decides the joining word: "T (c) 1994 A / B" with one, "T by A / B" without. Only the
// title is reduced to ASCII here; the names are used as given.
std::string credits_text(const ReleaseFacts& f) {
  std::string names = f.author;
  if (!f.group.empty()) names += (names.empty() ? "" : " / ") + f.group;
  std::string text = plain_ascii(f.title);
  if (f.year > 0) text += " (c) " + std::to_string(f.year);
  if (!names.empty()) text += (f.year > 0 ? " " : " by ") + names;
  return text;
}

std::string banner_text(const ReleaseFacts& f, std::size_t columns) {
  const std::string title = plain_ascii(f.title);
  const std::string year = f.year > 0 ? "(c) " + std::to_string(f.year) : "";
  const auto names = [](const std::string& a, const std::string& b) {
    return a.empty() ? b : b.empty() ? a : a + " / " + b;
  };
  const auto credit = [&](const std::string& who) -> std::string {
    if (who.empty()) return "";
    return year.empty() ? "by " + who : year + " " + who;
  };
  // In order of preference, not strictly of length; the first that is not empty and fits is taken.
  // For title ORBIT, author ANN, group GRP and 1994, the full line takes 24 columns and the credit
  // alone 18, so 16 columns get "(c) 1994 GRP".
  const std::vector<std::string> candidates = {
      credits_text(f), credit(names(f.author, f.group)), credit(f.group), credit(f.author),
      title + (year.empty() ? "" : " " + year), year, title};
  for (const std::string& c : candidates) {
    if (!c.empty() && c.size() <= columns) return c;
  }
  // Reached when not even the bare title fits, or when there is nothing to show.
  return title.substr(0, columns);
}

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

// Yields ten lines at most: the title, two for the credit or its blank, one for the platform, two
// for memory and four for music, song and length. Without a credit the blank line still follows
// the title, for nine.
std::string file_id_diz(const ReleaseFacts& f) {
  const std::string song = dos_text(song_text(f.song_title)).text;
  std::vector<std::string> lines = {cut(plain_ascii(f.title), DIZ_COLUMNS)};
  std::vector<std::string> credit = diz_credit_lines(f);
  if (credit.size() > 2) credit.resize(2);  // make-intro refuses a longer credit
  lines.insert(lines.end(), credit.begin(), credit.end());
  // The blank line only where the credit leaves room for it.
  if (credit.size() < 2) lines.push_back("");
  lines.push_back("An MS-DOS intro for 386 and later PCs");
  // A song too big for conventional memory plays only with extended memory.
  if (f.extended_only) {
    // Extended memory is stated as the difference of the two totals, so memory_alone_bytes must
    // not be below memory_bytes: kilobytes takes an unsigned number and a negative one would wrap.
    lines.insert(lines.end(), {"Needs VGA, " + kilobytes(f.memory_bytes) + " free conventional memory",
                               "and " + kilobytes(f.memory_alone_bytes - f.memory_bytes) + " of extended memory;"});
  } else {
    lines.insert(lines.end(), {"Needs VGA and " + kilobytes(f.memory_bytes) + " free conventional",
                               "memory (" + kilobytes(f.memory_alone_bytes) + " without extended memory);"});
  }
  lines.insert(lines.end(), {
      "music on a wavetable card",
      "(SET ULTRASND=port,dma,dma,irq,irq)",
      cut("Song: " + (song.empty() ? std::string("untitled") : song), DIZ_COLUMNS),
      cut("Length " + minutes(f.running_seconds) + ", " + std::to_string(f.exe_bytes) + " bytes", DIZ_COLUMNS),
  });
  return crlf_lines(lines);
}

std::string readme_txt(const ReleaseFacts& f) {
  const std::string title = cut(plain_ascii(f.title), README_COLUMNS);
  const std::string song = dos_text(song_text(f.song_title)).text;
  // The underline is sized from the title after cutting, so the two match.
  std::vector<std::string> lines = {title, std::string(title.size(), '=')};
  for (const std::string& l : wrap(credit_line(f.author, f.group, f.year), README_COLUMNS)) lines.push_back(l);
  lines.push_back("");
  // Wrapping splits on blanks and would swallow an indent, so the indented command lines are
  // pushed to `lines` directly instead of going through here.
  const auto paragraph = [&](const std::string& text) {
    for (const std::string& l : wrap(text, README_COLUMNS)) lines.push_back(l);
    lines.push_back("");
  };
  paragraph("An intro for MS-DOS: one self-contained executable, INTRO.EXE (" + std::to_string(f.exe_bytes) +
            " bytes), with its own 32-bit protected-mode runtime, a tracker-module player on a wavetable "
            "card's hardware voices and a VGA picture, caption and blob spiral. It plays \"" +
            (song.empty() ? std::string("untitled") : song) + "\" (" + minutes(f.song_seconds) + ") " +
            running_words(f));
  lines.push_back("What it needs");
  lines.push_back("-------------");
  // Completes the sentence on memory in the paragraph below. Both forms bring their own leading
  // punctuation and end in a full stop, ready for the sentence about music.
  const std::string alone =
      f.extended_only ? ": its song is too big for conventional memory, so it does not play without extended memory. "
                        "It runs under a VCPI memory manager, an XMS driver or plain real mode with extended memory."
                      : ", or " + kilobytes(f.memory_alone_bytes) + " (" + std::to_string(f.memory_alone_bytes) +
                            " bytes) without any. It runs under a VCPI memory manager, an XMS driver or plain real "
                            "mode.";
  paragraph("A 386 or later, VGA, and " + kilobytes(f.memory_bytes) + " (" + std::to_string(f.memory_bytes) +
            " bytes) of free conventional memory with at least " + kilobytes(f.memory_alone_bytes - f.memory_bytes) +
            " of extended memory" + alone + " Music needs the wavetable card with " +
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
  // Below 10000 the setting a 386DX-40 gives is still the one named.
  const int cycles = std::max(f.cycles, 10000);
  // Compared with the raised figure and not with f.cycles: if the two needs are 8000 and 9000, the
  // text names 10000, which covers both, and this remark is left out.
  const std::string without =
      f.cycles_without_extended > cycles && !f.extended_only
          ? " (" + std::to_string(f.cycles_without_extended) + " without extended memory and with less than " +
                kilobytes(f.memory_with_copies_bytes) +
                " of free conventional memory, where it decodes its picture every frame)"
          : "";
  paragraph(
      "Enable the wavetable card in the configuration file ([gus] section: gus=true, gusbase=240, "
      "gusirq=5, gusdma=3; DOSBox then sets ULTRASND=240,3,3,5,5 itself) and give it cycles=fixed " +
      std::to_string(cycles) + " or more" + without +
      " for a new frame at every retrace. Then, in the folder of INTRO.EXE:");
  lines.push_back("    MOUNT C .");
  lines.push_back("    C:");
  lines.push_back("    INTRO");
  lines.push_back("");
  lines.push_back("made with realmode");
  return crlf_lines(lines);
}

// Keeps ASCII letters, raised to capitals, and digits, up to the eight characters of a DOS name. A
// title "Orbit 2: Go" gives ORBIT2GO.ZIP; one with no such character gives INTRO.ZIP.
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
  // These names have three or four characters, so the underscore still fits within eight: "com1"
  // becomes COM1_.ZIP.
  if (numbered || name == "CON" || name == "NUL" || name == "AUX" || name == "PRN") name += '_';
  return name + ".ZIP";
}

// Expects a page with a title, an h1 and a closing main tag, and throws std::runtime_error if one
// is missing. The words are escaped before insertion, so they cannot form a tag that a later
// search would find.
std::string release_page_html(std::string html, const PageWords& words) {
  const std::string title = html_escaped(words.title);
  replace_between(html, "<title>", "</title>", title);
  replace_between(html, "<h1>", "</h1>", title);
  if (!words.credit.empty()) {
    // The replacement above has already thrown if there is no "</h1>", so find succeeds here; 5 is
    // the length of that tag.
    const std::size_t heading = html.find("</h1>") + 5;
    html.insert(heading, "\n  <p id=\"credit\">" + html_escaped(words.credit) + "</p>");
  }
  insert_before(html, "</main>", "  <footer class=\"hint\">made with realmode</footer>\n");
  std::string meta = "<meta name=\"intro-title\" content=\"" + title + "\">\n";
  // Without a song name the tag is left out altogether, not written with empty content.
  if (!words.song_name.empty()) meta += "<meta name=\"intro-song\" content=\"" + html_escaped(words.song_name) + "\">\n";
  insert_before(html, "<title>", meta);
  return html;
}

}  // namespace makeintro
