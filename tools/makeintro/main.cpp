// make-intro: an intro of your own song, picture, words and font: the
// prebuilt program with a content block of them behind it, written into a
// release folder with its poster, video, page and texts. Nothing is compiled;
// every input is checked before anything is written, and what takes time
// (the video) is kept in a build folder of its own and made again only when
// the content changed.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "background_picture.h"
#include "caption_glyphs.h"
#include "child_process.h"
#include "convert.h"
#include "folders.h"
#include "frame_cost.h"
#include "intro_room.h"
#include "kit.h"
#include "module_room.h"
#include "picture_error.h"
#include "picture_fit.h"
#include "picture_content.h"
#include "picture_input.h"
#include "picture_reduce.h"
#include "poster_moment.h"
#include "preview.h"
#include "release_folder.h"
#include "release_length.h"
#include "release_content.h"
#include "release_render.h"
#include "release_text.h"
#include "release_zip.h"
#include "s3m_read.h"
#include "song_length.h"
#include "tools/contentblock/content_block_file.h"
#include "tools/contentblock/memory_fit.h"
#include "tools/contentblock/running_length.h"
#include "tools/fileio/files.h"
#include "tools/fileio/thousands.h"

namespace fs = std::filesystem;
using namespace makeintro;
using fileio::thousands;

namespace {

// The defaults named here are set elsewhere, most of them in Options, so a change there needs one
// here too. In Caf\xc3\xa9 the two escapes are the UTF-8 bytes of one letter; the space after them
// matters, since a hex escape would swallow a following letter from a to f.
constexpr const char* USAGE =
    "usage: make-intro [OPTIONS]\n"
    "Makes INTRO.EXE with your content and writes a release into the --out folder:\n"
    "INTRO.EXE, intro.mp4, poster.png, web/, FILE_ID.DIZ, README.TXT and NAME.ZIP.\n"
    "Every input is checked first; on any problem nothing is written.\n"
    "\n"
    "  --song FILE           the music, S3M, MOD or XM (default: our song)\n"
    "  --picture FILE        a PNG or JPEG of any size, fitted into 320 x 200 and\n"
    "                        reduced to 12 drawing colours plus the background\n"
    "                        (23 with --blobs over)\n"
    "  --fit crop|letterbox  fill the frame and cut the overhang (default), or fit\n"
    "                        inside it with bars of the background colour\n"
    "  --background COLOUR   the colour whose pixels become colour 0, the background\n"
    "                        the blob spiral shows through: #RRGGBB or R,G,B\n"
    "                        (default: the most common colour of the picture's\n"
    "                        border); colour 0 keeps it, so do letterbox bars\n"
    "  --background-colour COLOUR  colour 0 shown in another colour\n"
    "  --blob-colour COLOUR  where the blob ramp runs to from colour 0 (default\n"
    "                        #0000FF)\n"
    "  --blobs behind|over   the spiral behind the picture, where it is colour 0,\n"
    "                        or lighting all of it (default: over where colour 0\n"
    "                        covers less than 15% of the picture and over still\n"
    "                        shows every frame at cycles=fixed 10000, else behind)\n"
    "  --tolerance N         per-component difference still counted as the\n"
    "                        background, 0..255 (default 24)\n"
    "  --dither              dither the picture's colours (default: none; a flag\n"
    "                        such as this one takes no value)\n"
    "  --caption TEXT        letters, digits, spaces and . , ! ? ' - : & / ( ) +;\n"
    "                        up to 8, shown one after another; at its widest\n"
    "                        spacing each must fit 300 pixels (default: ours)\n"
    "  --captions FILE       the captions, one a line\n"
    "  --caption-row R       top (default), middle or bottom\n"
    "  --caption-style S     boxes (each glyph's box drawn; the default) or\n"
    "                        letters (the ink alone, with a dark edge)\n"
    "  --font FILE.ttf       the caption's font (default: ours)\n"
    "  --title TEXT          the release's title (default: the caption), in any\n"
    "                        script: the page shows it as given, the DOS texts and\n"
    "                        INTRO.EXE in plain letters (Caf\xc3\xa9 as Cafe)\n"
    "  --author NAME         who made it: FILE_ID.DIZ, README.TXT, the page and the\n"
    "  --group NAME          text INTRO.EXE carries credit them\n"
    "  --year YEAR           the release's year (default: this year)\n"
    "  --length song|intro|SECONDS  how long the intro runs: to the song's end\n"
    "                        (at most 10 minutes) and a 3 s fade-out, our 32 s\n"
    "                        timeline, or that many seconds and the fade-out\n"
    "                        (default: song with --song, else intro)\n"
    "  --out DIR             the release folder (default: out/release); what an\n"
    "                        earlier run wrote there and this one does not is removed\n"
    "  --build-dir DIR       make-intro's build folder, where the video is kept for\n"
    "                        the next run (default: make-intro/ beside the folder\n"
    "                        of this program; installed, ~/.cache/make-intro)\n"
    "  --video-format F      intro.mp4 as upload (1920 x 1080 at 60 a second, the\n"
    "                        picture at 4:3 between bars; the default) or native\n"
    "                        (one picture per retrace, 70 a second, 1280 x 800)\n"
    "  --no-video            skip intro.mp4 (quicker)\n"
    "  --no-web              skip web/\n"
    "  --check               read and check every input and say what the release\n"
    "                        would be; nothing is built or written\n"
    "  --preview FILE.png    write a contact sheet of the intro (a moment of each\n"
    "                        phase and caption) and nothing else\n"
    "  --help                this text\n";

// The macro comes from the build settings. find_kit uses the path only when it finds no installed
// copy beside the program.
constexpr const char* SOURCE_DIR = KESTO_SOURCE_DIR;

// The command line as given, before any file is read. An empty string means the option was left
// out; where an empty value is allowed, a separate _given flag tells the two cases apart.
struct Options {
  std::string song, picture, background, caption, font, title, author, group, out = "out/release", build_dir, length,
      preview;
  std::string video_format = "upload";  // intro-render's --video-format
  std::string background_colour, blob_colour, captions_file;
  // Each --caption adds one entry, in the order given. The single-valued options keep the last
  // value instead.
  std::vector<std::string> captions;
  // Unset means neither way was asked for, which is passed on as it is so that the content check
  // can choose.
  std::optional<Blobs> blobs;
  intro::block::CaptionRow caption_row = intro::block::CaptionRow::top;
  intro::block::CaptionStyle caption_style = intro::block::CaptionStyle::boxes;
  bool row_given = false, style_given = false;
  Fit fit = Fit::crop;
  int tolerance = 24;
  // The bounds given for --year start at 1000, so 0 stays free to mean that none was given.
  int year = 0;  // 0: this year
  bool dither = false, caption_given = false, title_given = false, author_given = false, group_given = false,
       video = true, web = true, check = false;
};

// Returns nullopt after --help.
std::optional<Options> parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t k = 0; k < args.size(); ++k) {
    std::string arg = args[k], value;
    // Both "--title=X" and "--title X" are taken. The split is at the first equals sign, so
    // "--title=a=b" gives the value "a=b".
    const auto eq = arg.find('=');
    const bool joined = eq != std::string::npos && arg.rfind("--", 0) == 0;
    if (joined) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // A flag is on when given and off when left out; it takes no value, so
    // that "--dither=no" cannot be read as yes.
    const bool flag =
        arg == "--dither" || arg == "--no-video" || arg == "--no-web" || arg == "--check" || arg == "--help";
    if (flag && joined) throw Refusal(arg + "=" + value + ": " + arg + " takes no value (leave it out for no)");
    if (!flag && !joined) {
      // The separate form uses up the following argument whatever it looks like, and ++k keeps the
      // loop from reading it again as an option.
      if (k + 1 == args.size()) throw Refusal(arg + " needs a value");
      value = args[++k];
    }
    // Only words may be empty (and are then checked as words).
    const bool text = arg == "--caption" || arg == "--title" || arg == "--author" || arg == "--group";
    // "--title=" therefore passes with an empty title and title_given set, while "--song=" is
    // refused here, since an empty song would later read as no song given.
    if (!flag && !text && value.empty()) throw Refusal(arg + " needs a value, got an empty one");
    // Help ends the parsing at once: arguments after it are not looked at, but a mistake before it
    // is still reported.
    if (arg == "--help")
      return std::nullopt;
    else if (arg == "--dither")
      o.dither = true;
    else if (arg == "--no-video")
      o.video = false;
    else if (arg == "--no-web")
      o.web = false;
    else if (arg == "--check")
      o.check = true;
    else if (arg == "--video-format") {
      if (value != "upload" && value != "native") throw Refusal("--video-format " + value + ": upload or native");
      o.video_format = value;
    } else if (arg == "--song")
      o.song = value;
    else if (arg == "--picture")
      o.picture = value;
    else if (arg == "--background")
      o.background = value;
    else if (arg == "--caption")
      o.captions.push_back(value), o.caption_given = true;
    else if (arg == "--captions")
      o.captions_file = value, o.caption_given = true;
    else if (arg == "--background-colour")
      o.background_colour = value;
    else if (arg == "--blob-colour")
      o.blob_colour = value;
    else if (arg == "--blobs") {
      if (value != "behind" && value != "over") throw Refusal("--blobs " + value + ": behind or over");
      // The value was checked just above, so whatever is not "behind" can only be "over". The
      // other options with fixed words work the same way.
      o.blobs = value == "behind" ? Blobs::behind : Blobs::over;
    } else if (arg == "--caption-row") {
      using intro::block::CaptionRow;
      if (value != "top" && value != "middle" && value != "bottom") {
        throw Refusal("--caption-row " + value + ": top, middle or bottom");
      }
      o.caption_row = value == "top" ? CaptionRow::top : value == "middle" ? CaptionRow::middle : CaptionRow::bottom;
      o.row_given = true;
    } else if (arg == "--caption-style") {
      if (value != "boxes" && value != "letters") throw Refusal("--caption-style " + value + ": boxes or letters");
      o.caption_style = value == "boxes" ? intro::block::CaptionStyle::boxes : intro::block::CaptionStyle::letters;
      o.style_given = true;
    }
    else if (arg == "--font")
      o.font = value;
    else if (arg == "--title")
      o.title = value, o.title_given = true;
    else if (arg == "--author")
      o.author = value, o.author_given = true;
    else if (arg == "--group")
      o.group = value, o.group_given = true;
    else if (arg == "--year")
      o.year = whole_number(arg, value, 1000, 9999);
    else if (arg == "--out")
      o.out = value;
    else if (arg == "--build-dir")
      o.build_dir = value;
    else if (arg == "--length")
      o.length = value;
    else if (arg == "--preview")
      o.preview = value;
    else if (arg == "--tolerance")
      o.tolerance = whole_number(arg, value, 0, 255);
    else if (arg == "--fit") {
      if (value != "crop" && value != "letterbox") throw Refusal("--fit " + value + ": crop or letterbox");
      o.fit = value == "crop" ? Fit::crop : Fit::letterbox;
    } else {
      throw Refusal("unknown option " + arg + " (make-intro --help)");
    }
  }
  // Tested after the loop because the two may come in either order. One empty --caption already
  // counts as a caption here, since the list then has an entry.
  if (!o.captions.empty() && !o.captions_file.empty()) throw Refusal("--caption and --captions: give one of them");
  if (o.check && !o.preview.empty()) throw Refusal("--check and --preview: --check writes nothing; give one of them");
  return o;
}

// Flushed after each line, so that the current step shows during a long render even when the
// output goes to a pipe or a file, where it would otherwise sit in the buffer.
void progress(const std::string& line) {
  std::printf("make-intro: %s\n", shown(line).c_str());
  std::fflush(stdout);
}

// --- The checks: everything in memory, nothing written. ---

// Ours where the captions and the font are; else the sheet with every
// character a caption may hold from the font.
std::vector<std::uint8_t> check_font(const Options& o, const Kit& kit, const contentblock::Content& ours) {
  // New captions without a --font still need a new sheet, as ours is only known to suit our own
  // captions; the empty font path is then handed on with the kit's glyph settings.
  if (o.font.empty() && !o.caption_given) return ours.glyph_sheet;
  return caption_glyph_sheet(kit.glyph_settings.string(), o.font);
}

// Paths as "a, b, web/ (12 files)": a folder's files by their count.
std::string listed(const std::vector<std::string>& paths) {
  // Only neighbouring paths are gathered, so the files of one folder must stand together in the
  // list. "README.TXT", "web/a", "web/b" becomes "README.TXT, web/ (2 files)"; the slash kept in
  // the name tells a folder from a file.
  std::vector<std::pair<std::string, int>> names;
  for (const std::string& path : paths) {
    const std::size_t slash = path.find('/');
    const std::string name = slash == std::string::npos ? path : path.substr(0, slash + 1);
    if (names.empty() || names.back().first != name) names.push_back({name, 0});
    ++names.back().second;
  }
  std::string text;
  for (const auto& [name, count] : names) {
    text += (text.empty() ? "" : ", ") + name;
    if (name.back() == '/') text += " (" + std::to_string(count) + (count == 1 ? " file)" : " files)");
  }
  return text;
}

std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Every input read and checked, in memory; the folders checked, nothing
// written.
struct Checked : CheckedContent {
  // The build folder this run would use, whether given or the kit's default. The rest is
  // inherited, so that a Checked can be handed to functions that take the checked content.
  fs::path build;
};

// Carries over the options that shape the content; those about folders, the video and the page
// stay behind. It is called afresh for the check, for the release content and for the frame note,
// so it must give the same result each time. A new content option has to be copied here or the
// checks will not see it.
ContentInputs content_inputs(const Options& o) {
  ContentInputs in;
  in.song = o.song, in.picture = o.picture, in.background = o.background;
  in.background_colour = o.background_colour, in.blob_colour = o.blob_colour;
  in.captions = o.captions, in.captions_file = o.captions_file, in.title = o.title, in.font = o.font;
  in.blobs = o.blobs, in.caption_row = o.caption_row, in.caption_style = o.caption_style;
  in.fit = o.fit, in.tolerance = o.tolerance, in.dither = o.dither;
  in.caption_given = o.caption_given, in.title_given = o.title_given;
  in.author = o.author, in.group = o.group, in.year = o.year;
  in.author_given = o.author_given, in.group_given = o.group_given;
  in.length = o.length;
  return in;
}

// Shared by all three ways of running, so --check and --preview refuse bad content just as a
// release does. It reports a problem by throwing; a return means the checks for that way of
// running passed.
Checked check_inputs(const Options& o, const Kit& kit, const contentblock::Content& ours) {
  Checked c;
  // The cast assigns the inherited part alone and leaves build to the next statement. The font is
  // checked first, because its glyph sheet is an argument of the content check.
  static_cast<CheckedContent&>(c) =
      check_content(content_inputs(o), check_font(o, kit, ours), ours, kit.song.string(),
                    fileio::read_file(kit.program.string()), kit.program.string(), progress);
  // A relative --build-dir is fixed against the current folder here, so every later use has the
  // full path.
  c.build = o.build_dir.empty() ? kit.build_dir : fs::absolute(o.build_dir);
  if (!o.preview.empty()) {
    // A preview writes no release: its file alone.
    for (const std::string& input : {o.song, o.picture, o.font}) {
      // Stops a mistyped --preview from replacing the song, picture or font it was to be made
      // from. The folder checks below are skipped, since a preview uses neither the release folder
      // nor the build folder.
      if (!input.empty()) fileio::refuse_output_over_input(input, o.preview);
    }
    return c;
  }
  check_folders(o.out, c.build, kit.tree);
  // These names must match the files that make() puts together at its end. A file missing from
  // this list would not be checked against what already stands in the release folder.
  std::vector<std::string> planned = {"FILE_ID.DIZ", "README.TXT", c.zip_name, "poster.png", "INTRO.EXE"};
  if (o.video) planned.push_back("intro.mp4");
  if (o.web && fs::is_directory(kit.page)) {
    // Only the paths are wanted, so page_files is called with an empty path in place of INTRO.EXE,
    // which does not exist yet.
    for (const ReleaseFile& f : page_files(kit, {})) planned.push_back(f.path);
  }
  // The record tells files of an earlier run from someone else's. It is read without a lock here,
  // so make() reads it again once it holds the folder.
  refuse_replacing_others(o.out, planned, read_release_record(o.out));
  // The DOS form of the title is shown only when it differs from the one given, and the credit
  // only when there is an author or a group.
  progress("  title: \"" + c.title.given + "\"" +
           (c.title.dos != c.title.given ? " (\"" + c.title.dos + "\" in the DOS texts)" : "") +
           (c.author.given.empty() && c.group.given.empty()
                ? ""
                : ", " + credit_line(c.author.given, c.group.given, c.year)) +
           ", archive " + c.zip_name + ", into " + o.out);
  return c;
}

// The checked result is dropped: a failed check leaves by an exception, so the last line is
// printed only after everything passed.
int check_only(const Options& o, const Kit& kit, const contentblock::Content& ours) {
  progress("checking the inputs (--check: nothing is built or written)");
  check_inputs(o, kit, ours);
  progress("the release can be made");
  return 0;
}

// A folder of its own under the system's temporary folder, removed with
// everything in it.
struct TemporaryFolder {
  fs::path path;
  TemporaryFolder() {
    // mkdtemp writes the chosen name over the six X's in place, which is why the string is not
    // const and its own buffer is passed.
    std::string name = (fs::temp_directory_path() / "make-intro-preview-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error(name + ": cannot make a temporary folder");
    path = name;
  }
  ~TemporaryFolder() {
    // The error code keeps remove_all from throwing, which in a destructor would end the program,
    // perhaps while another error is on its way out.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Renders from a complete executable built like the release's, but in a temporary folder, so
// neither of make-intro's two folders is touched.
int preview_only(const Options& o, const Kit& kit, const contentblock::Content& ours) {
  progress("[1/3] checking the inputs (--preview: only " + o.preview + " is written)");
  const Checked c = check_inputs(o, kit, ours);
  progress("[2/3] rendering the intro's moments");
  const contentblock::Content content = release_content(content_inputs(o), c, ours);
  const std::vector<std::uint8_t> program = fileio::read_file(kit.program.string());
  // Made only after the checks, so a refused input leaves nothing to clear. It must outlive
  // write_preview, which works in it, and it goes away on an exception too.
  const TemporaryFolder work;
  const fs::path exe = work.path / "INTRO.EXE";
  fileio::write_file(exe.string(), contentblock::release_executable(program, contentblock::write_block(content),
                                                                    kit.program.string()));
  const std::vector<Moment> moments = preview_moments(content);
  throw_if_stopped();
  progress("[3/3] writing the contact sheet");
  write_preview(kit, exe, moments, work.path, o.preview);
  progress("done: " + o.preview + ", " + std::to_string(moments.size()) + " moments:");
  for (const Moment& m : moments) {
    // To learn when a moment comes, a copy of the settings is made to end at its tick without a
    // fade-out; the running time of that shorter intro is the moment's time. content.settings
    // itself stays unchanged.
    intro::block::Settings at = content.settings;
    at.end_tick = m.tick, at.fade_out_ticks = 0;
    char tick[16];
    // At least five hex digits and an h: tick 300 prints as 0012Ch. Even eight digits fit the
    // buffer.
    std::snprintf(tick, sizeof tick, "%05Xh", static_cast<unsigned>(m.tick));
    progress(std::string("  ") + tick + " at " + minutes(contentblock::running_seconds(at, content.module)) + ": " +
             m.what);
  }
  return 0;
}

// Builds the whole release in the build folder first and hands it to write_release in one go at
// the end. The order matters: check, lock, read the record, stage, render, then write.
int make(const Options& o, const Kit& kit, const contentblock::Content& ours) {
  std::error_code ec;
  const bool web = o.web && fs::is_directory(kit.page, ec);
  // The bool adds one step for the page, giving 6 with it and 5 without. The count must agree with
  // the calls of next() below, or the last line would not read as 6/6 or 5/5.
  const int steps = 5 + web;
  int step = 0;
  // Each step starts by looking for a stop signal, so a run that was interrupted ends between
  // steps by an exception and the objects below clean up.
  const auto next = [&](const std::string& what) {
    throw_if_stopped();
    progress("[" + std::to_string(++step) + "/" + std::to_string(steps) + "] " + what);
  };

  next("checking the inputs");
  const Checked c = check_inputs(o, kit, ours);

  // From here on both folders are held; the release folder's record is read
  // again under its lock.
  claim_build_folder(c.build);
  // Both locks are held to the end of the function. A second run with the same folders is turned
  // away here, before anything is staged.
  const FolderLock build_lock(c.build, "build folder", "--build-dir");
  const FolderLock out_lock(o.out, "release folder", "--out");
  // Takes away a release folder that this run made but never filled, for instance when rendering
  // fails. It is declared after the locks and so is destroyed before them, while the folder is
  // still held. One that was there before stays, even if empty.
  struct LeaveNoEmptyFolder {
    fs::path folder;
    bool made;
    ~LeaveNoEmptyFolder() {
      std::error_code ec;
      if (made && fs::is_empty(folder, ec)) fs::remove(folder, ec);
    }
  } leave_no_empty_folder{fs::path(o.out), out_lock.created()};
  // Another run may have finished between the check and the lock, which would make the earlier
  // reading out of date.
  const std::vector<RecordedFile> earlier = read_release_record(o.out);

  next("writing INTRO.EXE with the content block");
  const contentblock::Content content = release_content(content_inputs(o), c, ours);
  const ReleaseFiles made = release_files(content, c, fileio::read_file(kit.program.string()), kit.program.string());
  const std::vector<std::uint8_t>& exe = made.exe;
  const fs::path stage = c.build / "stage";
  // Starts from an empty stage, so that an archive named after an earlier title cannot linger in
  // it. Only this subfolder is cleared, not the build folder around it.
  fs::remove_all(stage);
  fs::create_directories(stage);
  fileio::write_file((stage / "INTRO.EXE").string(), exe);

  next(o.video ? "rendering the poster and intro.mp4" : "rendering the poster");
  // The pictures are rendered from the staged INTRO.EXE, which must therefore be written before
  // this step. The poster's moment is worked out from the content.
  const Renders renders =
      render_release(kit, c.build, stage / "INTRO.EXE", poster_tick(content), o.video, o.video_format);
  if (renders.video_reused) progress("  intro.mp4: the content is unchanged, so is the video");

  next("writing FILE_ID.DIZ, README.TXT and the archive");
  const std::string& diz = made.diz;
  const std::string& readme = made.readme;
  // The archive is packed from the same bytes in memory that are written as loose files, so the
  // two cannot differ.
  write_zip((stage / c.zip_name).string(),
            {{"INTRO.EXE", exe}, {"FILE_ID.DIZ", text_bytes(diz)}, {"README.TXT", text_bytes(readme)}}, diz);
  fileio::write_text_file((stage / "FILE_ID.DIZ").string(), diz);
  fileio::write_text_file((stage / "README.TXT").string(), readme);

  // Said only when the page was wanted but the kit has none; with --no-web nothing is printed.
  if (o.web && !web) progress("  no web page: " + kit.page.string() + " is missing (built only with Emscripten)");
  if (web) next("putting the web page beside it");
  next("writing the release into " + o.out);
  const fs::path out = o.out;
  std::vector<ReleaseFile> files;
  for (const std::string& name : std::vector<std::string>{"FILE_ID.DIZ", "README.TXT", c.zip_name, "INTRO.EXE"}) {
    // Pairs the name in the release with the staged file it comes from. The poster and the video
    // below come from wherever the renderer left them.
    files.push_back({name, stage / name});
  }
  files.push_back({"poster.png", renders.poster});
  if (o.video) files.push_back({"intro.mp4", renders.video});
  if (web) {
    // Left empty unless c.own is set, and page_files then gets no function to change the page's
    // words with. The lambda holds c by reference, which is fine as c lives to the end of make().
    std::function<std::string(std::string)> words;
    if (c.own) {
      words = [&](std::string html) {
        return release_page_html(std::move(html), {c.title.given,
                                                   credit_line(c.author.given, c.group.given, c.year),
                                                   c.song_named_by_file ? c.song_name.given : ""});
      };
    }
    // Needs the rendered first picture as well as INTRO.EXE, so it cannot be moved ahead of the
    // rendering.
    const std::vector<ReleaseFile> page = page_files(kit, stage / "INTRO.EXE", renders.first_picture, words);
    files.insert(files.end(), page.begin(), page.end());
  }
  // The record read under the lock goes in as well, and the stop check is passed along so that it
  // can be called during the writing. What comes back names the files removed and those left
  // alone.
  const ReleaseUpdate update = write_release(out, files, earlier, throw_if_stopped);
  if (!update.removed.empty()) progress("  removed from the earlier release: " + listed(update.removed));
  for (const std::string& path : update.kept) {
    progress("  kept " + (out / path).string() + ": changed since an earlier make-intro run wrote it");
  }

  // Measures the files in the release folder, not the staged ones, so the report tells what is
  // really there. It throws if one is missing.
  const auto size_of = [&](const char* name) { return thousands(fs::file_size(out / name)) + " bytes"; };
  progress("done: " + o.out);
  progress("  INTRO.EXE " + size_of("INTRO.EXE") + ", " + c.zip_name + " " + thousands(fs::file_size(out / c.zip_name)) +
           " bytes" + (o.video ? ", intro.mp4 " + size_of("intro.mp4") : std::string()));
  if (!made.banner.empty()) progress("  INTRO.EXE starts by printing \"" + made.banner + "\"");
  progress("  " + memory_words(made, c));
  progress("  " + contentblock::memory_note(c.need));
  // An empty note prints no line.
  if (const std::string note = frame_note(content_inputs(o), c, ours); !note.empty()) progress("  " + note);
  char pitch[64];
  // The plus flag shows the direction of the error: 4.26 prints as +4.3 and -4.26 as -4.3.
  std::snprintf(pitch, sizeof pitch, "worst pitch error %+.1f cents", c.song.worst_cents);
  progress("  length: " + length_words(c.settings, c.song.seconds, c.running_seconds));
  progress("  song: about " + minutes(c.song.seconds) + "; " + pitch +
           (c.song.worst_instrument.empty() ? "" : " (" + song_text(c.song.worst_instrument) + ")"));
  return 0;
}

// The link in /proc gives the real file even when the program was found through PATH. There
// argv[0] may be just "make-intro", and taking that from the current folder would lead find_kit to
// the wrong place; it serves only when the link cannot be read.
fs::path own_file(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::absolute(argv0) : exe;
}

}  // namespace

// The signals are caught before any work starts, so that a stop comes as an exception and unwinds
// through the locks and temporary folders.
int main(int argc, char** argv) {
  catch_stop_signals();
  try {
    const std::optional<Options> options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    const Kit kit = find_kit(own_file(argv[0]), SOURCE_DIR);
    // Our own release supplies the default for each piece of content not given, so it is read in
    // all three ways of running.
    const contentblock::Content ours = contentblock::read_content_file(kit.our_intro.string());
    // The parser has refused --check together with --preview, so the order of these two tests does
    // not matter.
    if (options->check) return check_only(*options, kit, ours);
    return options->preview.empty() ? make(*options, kit, ours) : preview_only(*options, kit, ours);
  } catch (const Stopped& e) {
    // Its programs have ended and its folders are given back: now it ends
    // as the signal would have ended it.
    std::fprintf(stderr, "make-intro: %s; the release folder is as it was\n", e.what());
    // The default action must be back before raise, or the signal would only reach the handler
    // again. Ending by the signal itself lets a calling shell or script see that the run was
    // interrupted.
    std::signal(e.signal, SIG_DFL);
    std::raise(e.signal);
    // Reached only if the raised signal did not end the process. It follows the shell's custom:
    // SIGINT, number 2, gives 130.
    return 128 + e.signal;
  } catch (const std::exception& e) {
    // Refused inputs and failed file work both end here, with the reason on the error stream and
    // status 1.
    std::fprintf(stderr, "make-intro: %s\n", shown(e.what()).c_str());
    return 1;
  }
}
