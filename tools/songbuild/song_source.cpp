/*
 * Parses a song source in two stages. Each line is split into words and handled according to the
 * block that is open, filling the song as it goes; once the text is used up, a second stage checks
 * what one line can't show, such as names that refer to each other and the order list. Tracks,
 * patterns and channels may therefore be used above the line that defines them. The first error
 * ends the parse as a SourceError that carries the file name, with the line where one is known.
 */
#include "song_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "player/module_format.h"
#include "tools/fileio/quoted.h"

namespace songbuild {
namespace {

// The S3M holds a name of 28 bytes, which a UTF-8 name of fewer letters can
// exceed.
std::string bytes_over(const std::string& name) {
  return "is " + std::to_string(name.size()) + " bytes; an S3M holds 28 (a letter outside ASCII takes 2 or more)";
}

constexpr const char* NOTE_NAMES[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

// Splits a line into words; a word in double quotes may hold spaces. A '#'
// that begins a word starts a comment (inside a word it is a sharp, as in C#4).
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    // The cast is needed because isspace is undefined for negative values, which the bytes of a
    // UTF-8 letter can be where char is signed.
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    // Reached only at the start of a word: "01 C#4 # lead" gives 01 and C#4.
    if (line[i] == '#') break;
    // Quotes count only at the start of a word too, and the closing one ends the word even with no
    // space after it. An empty pair gives an empty word, which still counts as a value.
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) throw SourceError("unclosed quote");
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

unsigned parse_unsigned(const std::string& text, unsigned max, const std::string& what, int base = 10) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be digits of the base: from_chars reports an empty text, a sign or an
  // overflow through ec, and "12x" leaves end short of the text's end. The range test comes on
  // top, so callers can narrow the result to a byte when max is 255 or less.
  if (ec != std::errc() || end != text.data() + text.size() || value > max) {
    throw SourceError(what + " " + fileio::quoted(text) + " is not a number in 0.." + std::to_string(max));
  }
  return value;
}

double parse_double(const std::string& text, const std::string& what) {
  try {
    std::size_t used = 0;
    const double v = std::stod(text, &used);
    // stod stops at the first character it can't use, so "1.5x" uses 3 of 4 and falls through to
    // the error below, as do texts on which stod throws. "inf" and "nan" pass, so a caller with a
    // range must test for them.
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  throw SourceError(what + " " + fileio::quoted(text) + " is not a number");
}

bool parse_bool(const std::string& text, const std::string& what) {
  if (text == "yes" || text == "on") return true;
  if (text == "no" || text == "off") return false;
  throw SourceError(what + " " + fileio::quoted(text) + " is neither yes nor no");
}

std::uint8_t parse_note(const std::string& text) {
  if (text == "^^^" || text == "^^") return s3m::NOTE_CUT;
  if (text.size() == 3 && std::isdigit(static_cast<unsigned char>(text[2]))) {
    const std::string name = text.substr(0, 2);
    for (unsigned s = 0; s < 12; ++s) {
      // Octave in the high four bits, semitone in the low four: C#4 becomes 41h. The digit may be
      // 8 or 9 here, although holds_a_note doesn't count those octaves.
      if (name == NOTE_NAMES[s]) return static_cast<std::uint8_t>(((text[2] - '0') << 4) | s);
    }
  }
  throw SourceError("note " + fileio::quoted(text) + " is not like C-4, C#4, ^^^ or ...");
}

// Row field "RR" or "RR-RR/S" (decimal): the rows a cell line applies to.
std::vector<unsigned> parse_rows(const std::string& text) {
  const std::size_t dash = text.find('-');
  // Without a dash the whole text must be one number, so a step without a range, as in "04/2", is
  // refused.
  if (dash == std::string::npos) return {parse_unsigned(text, 63, "row")};
  const std::size_t slash = text.find('/', dash);
  const unsigned first = parse_unsigned(text.substr(0, dash), 63, "first row");
  // The slash is searched for after the dash, so the last row is the text between the two, or all
  // the rest when there is no step.
  const unsigned last = parse_unsigned(text.substr(dash + 1, slash == std::string::npos ? std::string::npos : slash - dash - 1),
                                       63, "last row");
  const unsigned step = slash == std::string::npos ? 1 : parse_unsigned(text.substr(slash + 1), 63, "row step");
  // A step of 0 would keep the loop below from ending.
  if (step == 0 || last < first) throw SourceError("row range " + fileio::quoted(text) + " is empty");
  std::vector<unsigned> rows;
  // The last row is included only if the step lands on it: 00-12/4 gives 0, 4, 8, 12, but 00-10/4
  // gives 0, 4, 8.
  for (unsigned r = first; r <= last; r += step) rows.push_back(r);
  return rows;
}

// Merges track cells: each part present in the later cell replaces the earlier one.
void merge_cell(s3m::Cell& into, const s3m::Cell& from) {
  // Note and instrument travel as one part. A later cell with only instrument 02 laid over C-4 01
  // leaves NOTE_NONE with instrument 2, and a later note without an instrument sets the instrument
  // to 0.
  if (from.has_note) {
    into.has_note = true;
    into.note = from.note;
    into.instrument = from.instrument;
  }
  if (from.has_volume) {
    into.has_volume = true;
    into.volume = from.volume;
  }
  // Command and parameter also go together, so a parameter never ends up with another track's
  // command.
  if (from.has_effect) {
    into.has_effect = true;
    into.command = from.command;
    into.info = from.info;
  }
}

// Holds the state of one parse: the open block, the line being read and the song so far. It serves
// for a single run, since run() moves the song out at the end.
class Parser {
 public:
  Parser(const std::string& file_name) : file_(file_name) {}

  SongSource run(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      // Counted before the line is handled, so that messages count from 1.
      ++line_no_;
      try {
        handle(split_words(line));
      } catch (const SourceError& e) {
        // The helpers throw bare messages, and the place is added here once. The checks after the
        // loop lie outside this try because they name their own place.
        throw SourceError(file_ + ":" + std::to_string(line_no_) + ": " + e.what());
      }
    }
    if (block_ != Block::none) {
      throw SourceError(file_ + ": the " + std::string(block_ == Block::track ? "track" : "pattern") +
                        " opened at line " + std::to_string(block_line_) + " has no 'end'");
    }
    check();
    // song_ is a member, so without the move it would be copied.
    return std::move(song_);
  }

 private:
  enum class Block { none, track, pattern };

  void handle(const std::vector<std::string>& w) {
    if (w.empty()) return;
    // Closes a block only when it stands alone. Outside a block it falls through to the unknown
    // keyword error; as a word of an order line it is the end marker.
    if (w[0] == "end" && w.size() == 1 && block_ != Block::none) {
      block_ = Block::none;
      return;
    }
    // Inside a block no keyword is recognized, so a forgotten 'end' shows up as a malformed track
    // or pattern line at the next setting.
    if (block_ == Block::track) return track_line(w);
    if (block_ == Block::pattern) return pattern_line(w);
    const std::string& key = w[0];
    auto need = [&](std::size_t n) {
      // n counts the keyword as well: need(2) asks for one value.
      if (w.size() != n) throw SourceError(fileio::quoted(key) + " takes " + std::to_string(n - 1) + " value(s)");
    };
    if (key == "title") {
      need(2);
      if (w[1].size() > 28) throw SourceError("title " + bytes_over(w[1]));
      song_.title = w[1];
    } else if (key == "speed") {
      need(2);
      song_.speed = parse_unsigned(w[1], 255, "speed");
    } else if (key == "tempo") {
      need(2);
      song_.tempo = parse_unsigned(w[1], 255, "tempo");
    } else if (key == "global_volume") {
      need(2);
      song_.global_volume = parse_unsigned(w[1], 64, "global volume");
    } else if (key == "master_volume") {
      need(2);
      song_.master_volume = parse_unsigned(w[1], 127, "master volume");
    } else if (key == "stereo") {
      need(2);
      song_.stereo = parse_bool(w[1], "stereo");
    } else if (key == "channel") {
      channel_line(w);
    } else if (key == "instrument") {
      instrument_line(w);
    } else if (key == "track" || key == "pattern") {
      need(2);
      block_line_ = line_no_;
      if (key == "track") {
        if (song_.tracks.count(w[1])) throw SourceError("track " + fileio::quoted(w[1]) + " is defined twice");
        // The entry is created here and filled by the lines that follow. No other track is added
        // while the block is open, so the pointer holds until its 'end'.
        current_track_ = &song_.tracks[w[1]];
        current_track_->name = w[1];
        block_ = Block::track;
      } else {
        for (const PatternDef& p : song_.patterns) {
          if (p.name == w[1]) throw SourceError("pattern " + fileio::quoted(w[1]) + " is defined twice");
        }
        // Order bytes 254 and 255 are the skip and end markers.
        if (song_.patterns.size() == s3m::ORDER_SKIP) {
          throw SourceError("pattern " + fileio::quoted(w[1]) + " is the 255th; an S3M's order list names at most 254");
        }
        // The line is kept because check() reports faults in a pattern long after it was read.
        song_.patterns.push_back({w[1], {}, line_no_});
        block_ = Block::pattern;
      }
    } else if (key == "order") {
      if (w.size() < 2) throw SourceError("'order' needs at least one pattern name");
      // Appended, so several order lines form one list.
      song_.order.insert(song_.order.end(), w.begin() + 1, w.end());
      order_line_ = line_no_;
    } else {
      throw SourceError("unknown keyword " + fileio::quoted(key));
    }
  }

  // channel N left|right PAN
  void channel_line(const std::vector<std::string>& w) {
    if (w.size() != 4) throw SourceError("channel takes: NUMBER left|right PAN");
    const unsigned n = parse_unsigned(w[1], 16, "channel number");
    // Numbers must run 1, 2, 3 without gaps, because the song stores no number: a channel is known
    // by its place in the vector. This also refuses 0, which the number's range lets through.
    if (n != song_.channels.size() + 1) {
      throw SourceError("channel " + std::to_string(n) + " out of sequence; next is " + std::to_string(song_.channels.size() + 1));
    }
    if (w[2] != "left" && w[2] != "right") throw SourceError("channel side " + fileio::quoted(w[2]) + " is not left or right");
    song_.channels.push_back({w[2] == "right", parse_unsigned(w[3], 15, "pan")});
  }

  // instrument N "name" GENERATOR key=value ...
  void instrument_line(const std::vector<std::string>& w) {
    if (w.size() < 4) throw SourceError("instrument takes: NUMBER \"name\" GENERATOR [key=value ...]");
    InstrumentDef def;
    def.number = parse_unsigned(w[1], 99, "instrument number");
    // Same rule as for channels; cells refer to an instrument by this number, and the builder adds
    // instruments in this order.
    if (def.number != song_.instruments.size() + 1) {
      throw SourceError("instrument " + std::to_string(def.number) + " out of sequence; next is " +
                        std::to_string(song_.instruments.size() + 1));
    }
    if (w[2].size() > 28) throw SourceError("instrument name " + bytes_over(w[2]));
    def.name = w[2];
    def.generator = w[3];
    def.line = line_no_;
    for (std::size_t i = 4; i < w.size(); ++i) {
      const std::size_t eq = w[i].find('=');
      // The first '=' splits the word, so "a=b=c" fails later because "b=c" is not a number. An
      // empty value fails there as well.
      if (eq == std::string::npos || eq == 0) throw SourceError(fileio::quoted(w[i]) + " is not key=value");
      const std::string key = w[i].substr(0, eq);
      if (def.params.count(key)) throw SourceError("parameter " + fileio::quoted(key) + " given twice");
      // Neither the generator's name nor the keys are checked here; they are passed to synthesize
      // as written when the module is built.
      def.params[key] = parse_double(w[i].substr(eq + 1), key);
    }
    song_.instruments.push_back(std::move(def));
  }

  // ROWS NOTE INSTRUMENT VOLUME EFFECT
  void track_line(const std::vector<std::string>& w) {
    if (w.size() != 5) throw SourceError("a track line is: ROW(S) NOTE INSTRUMENT VOLUME EFFECT, e.g. 00 C-4 01 .. ...");
    // Parsed once and copied to each row of the range.
    const s3m::Cell cell = parse_cell(w[1], w[2], w[3], w[4]);
    for (unsigned r : parse_rows(w[0])) {
      // Rows may come in any order but can't overlap a filled one: after a note on 00-08/4, a line
      // for 08 is refused.
      if (!current_track_->rows[r].empty()) {
        throw SourceError("row " + std::to_string(r) + " of track " + fileio::quoted(current_track_->name) + " is given twice");
      }
      current_track_->rows[r] = cell;
    }
  }

  // CHANNEL TRACK [TRACK ...]
  void pattern_line(const std::vector<std::string>& w) {
    if (w.size() < 2) throw SourceError("a pattern line is: CHANNEL TRACK [TRACK ...]");
    // Checked here only as a number; whether the channel is defined is known once all lines are
    // read.
    const unsigned ch = parse_unsigned(w[0], 32, "channel");
    // The open pattern is the last one, since patterns are added only when a block opens.
    PatternDef& p = song_.patterns.back();
    if (p.channels.count(ch)) throw SourceError("channel " + std::to_string(ch) + " is given twice in pattern " + fileio::quoted(p.name));
    // The words keep their order, which decides which track wins when they are merged.
    p.channels[ch].assign(w.begin() + 1, w.end());
  }

  // The order of these checks matters: the later ones look up tracks with at(), which relies on
  // the names having been proved here first.
  void check() {
    const std::string where = file_ + ": ";
    if (song_.channels.empty()) throw SourceError(where + "no channel is defined");
    if (song_.instruments.empty()) throw SourceError(where + "no instrument is defined");
    for (const PatternDef& p : song_.patterns) {
      for (const auto& [ch, tracks] : p.channels) {
        // Channels count from 1 and the builder subtracts 1 to index the row, so 0 must not pass.
        if (ch == 0 || ch > song_.channels.size()) {
          throw SourceError(file_ + ":" + std::to_string(p.line) + ": pattern " + fileio::quoted(p.name) + " uses channel " +
                            std::to_string(ch) + ", but " + std::to_string(song_.channels.size()) +
                            " channels are defined");
        }
        for (const std::string& t : tracks) {
          if (!song_.tracks.count(t)) {
            throw SourceError(file_ + ":" + std::to_string(p.line) + ": pattern " + fileio::quoted(p.name) +
                              " names unknown track " + fileio::quoted(t));
          }
          for (const s3m::Cell& cell : song_.tracks.at(t).rows) {
            // Instrument 0 means that the cell names none, so it passes. Only tracks that some
            // pattern uses are looked at.
            if (cell.has_note && cell.instrument > song_.instruments.size()) {
              throw SourceError(file_ + ": track " + fileio::quoted(t) + " uses instrument " + std::to_string(cell.instrument) +
                                ", but " + std::to_string(song_.instruments.size()) + " are defined");
            }
          }
        }
      }
    }
    if (song_.order.empty()) throw SourceError(where + "no 'order' line");
    check_order_markers();
    bool note_played = false;
    for (const std::string& name : song_.order) {
      if (name == "skip" || name == "end") continue;
      const auto p = std::find_if(song_.patterns.begin(), song_.patterns.end(),
                                  [&](const PatternDef& d) { return d.name == name; });
      if (p == song_.patterns.end()) {
        throw SourceError(file_ + ":" + std::to_string(order_line_) + ": order names unknown pattern " + fileio::quoted(name));
      }
      note_played = note_played || holds_a_note(*p);
    }
    // Each ordered name is looked up before this, so an unknown pattern is reported ahead of a
    // silent song.
    if (!note_played) {
      throw SourceError(file_ + ":" + std::to_string(order_line_) +
                        ": order plays no note: its patterns hold none in octaves 0..7");
    }
  }

  // A note the player plays: not a cut, in its period table's octaves 0..7.
  bool holds_a_note(const PatternDef& p) const {
    for (const auto& [channel, tracks] : p.channels) {
      for (const std::string& t : tracks) {
        for (const s3m::Cell& cell : song_.tracks.at(t).rows) {
          // The octave is the high four bits: B-7 (7Bh) counts, C-8 (80h) does not. NOTE_NONE has
          // to be excluded because a cell with only an instrument also has has_note set.
          if (cell.has_note && cell.note != s3m::NOTE_NONE && cell.note != s3m::NOTE_CUT && (cell.note >> 4) <= 7) {
            return true;
          }
        }
      }
    }
    return false;
  }

  // What the player needs of the order list: a pattern before the first end
  // marker (play starts at the first pattern) and at most 255 entries with
  // the end marker the module gets after the last one.
  void check_order_markers() const {
    const std::string where = file_ + ":" + std::to_string(order_line_) + ": order ";
    // Trailing 'end' entries are left out of the count, since the limit below is for what stands
    // before the closing marker.
    std::size_t entries = song_.order.size();
    while (entries > 0 && song_.order[entries - 1] == "end") --entries;
    // Walks the leading skips up to the first pattern. "skip end A" fails at entry 2, while "A end
    // B" passes because the walk stops at A.
    for (std::size_t i = 0; i < entries; ++i) {
      if (song_.order[i] == "end") {
        throw SourceError(where + "entry " + std::to_string(i + 1) + " is 'end', before any pattern");
      }
      if (song_.order[i] != "skip") break;
    }
    const auto marker = [](const std::string& name) { return name == "skip" || name == "end"; };
    // Catches the lists that the loop lets through, such as "skip skip" or a lone "end", where no
    // entries were left to walk.
    if (std::all_of(song_.order.begin(), song_.order.end(), marker)) {
      throw SourceError(where + "names no pattern (only skip and end)");
    }
    // One place is kept for the end marker that the builder adds.
    constexpr std::size_t MAX_ENTRIES = player::MAX_ORDERS - 1;
    if (entries > MAX_ENTRIES) {
      throw SourceError(where + "has " + std::to_string(entries) + " entries; a module takes at most " +
                        std::to_string(MAX_ENTRIES) + " before its end marker");
    }
  }

  std::string file_;
  int line_no_ = 0;
  // Where the open block began, for the message about a missing 'end'.
  int block_line_ = 0;
  // The latest order line. When the list spans several lines, errors in it are reported at the
  // last one.
  int order_line_ = 0;
  Block block_ = Block::none;
  // Meaningful only while block_ is Block::track.
  Track* current_track_ = nullptr;
  SongSource song_;
};

}  // namespace

s3m::Cell parse_cell(const std::string& note, const std::string& instrument, const std::string& volume,
                     const std::string& effect) {
  s3m::Cell cell;
  const bool has_instrument = instrument != "..";
  // An instrument alone also sets has_note, with NOTE_NONE as the note. Code that looks for a real
  // note must therefore test the note's value as well as the flag.
  if (note != "..." || has_instrument) {
    cell.has_note = true;
    cell.note = note == "..." ? s3m::NOTE_NONE : parse_note(note);
    cell.instrument = has_instrument ? static_cast<std::uint8_t>(parse_unsigned(instrument, 99, "instrument")) : 0;
  }
  if (volume != "..") {
    // Set even for volume 00, so silence differs from "..", which leaves the volume alone.
    cell.has_volume = true;
    cell.volume = static_cast<std::uint8_t>(parse_unsigned(volume, 64, "volume"));
  }
  if (effect != "...") {
    // Exactly one capital letter and two digits; the digits themselves are checked when the
    // parameter is parsed.
    if (effect.size() != 3 || effect[0] < 'A' || effect[0] > 'Z') {
      throw SourceError("effect " + fileio::quoted(effect) + " is not like D04 (letter and two hex digits) or ...");
    }
    cell.has_effect = true;
    // Letters count from A = 1, so D04 gives command 4 with parameter 4, and D1F gives command 4
    // with parameter 31.
    cell.command = static_cast<std::uint8_t>(effect[0] - 'A' + 1);
    cell.info = static_cast<std::uint8_t>(parse_unsigned(effect.substr(1), 255, "effect parameter", 16));
  }
  return cell;
}

SongSource parse_song(const std::string& text, const std::string& file_name) {
  // A new Parser for each call, so nothing carries over from one song to the next.
  return Parser(file_name).run(text);
}

// Used by the builder to lay tracks onto a pattern's channel.
void merge_track_cell(s3m::Cell& into, const s3m::Cell& from) { merge_cell(into, from); }

}  // namespace songbuild
