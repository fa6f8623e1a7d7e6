/*
 * Converts an instrument's manifest from JSON to a Manifest and back, and checks its content.
 * Reading runs from the file's bytes through RecordReader into one function per nested record;
 * read_manifest then fills in a missing id, name and outputs and puts layers and zones in order.
 * Writing runs through Writer, which places commas and indentation itself, and save_manifest
 * replaces the file in one step. validate_manifest stands apart from both: it returns messages and
 * neither changes nor rejects the manifest, so a manifest with problems can still be read and
 * saved.
 */
#include "engine/dsp/sampled/library/manifest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

#include "engine/util/atomic_file.h"
#include "engine/util/json_record.h"
#include "engine/util/json_write.h"
#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm::sampled {

namespace {

using Node = JsonNode;

// The narrowing cast relies on the limit of 255 handed to the reader.
std::uint8_t read_u8(RecordReader& r, const Node& n) { return static_cast<std::uint8_t>(r.unsigned_int(n, 255, "u8")); }

std::pair<std::uint8_t, std::uint8_t> read_u8_pair(RecordReader& r, const Node& n) {
  const auto [low, high] = r.pair(n, 255, "u8");
  return {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high)};
}

std::optional<std::uint8_t> read_opt_u8(RecordReader& r, const Node& n) {
  // An explicit null gives the same result as a field that is absent; the test has to come before
  // the value is read as a number.
  if (r.null(n)) return std::nullopt;
  return read_u8(r, n);
}

std::optional<std::string> read_opt_text(RecordReader& r, const Node& n) {
  if (r.null(n)) return std::nullopt;
  return r.text(n);
}

std::optional<std::uint64_t> read_opt_u64(RecordReader& r, const Node& n) {
  if (r.null(n)) return std::nullopt;
  return r.unsigned_int(n, UINT64_MAX, "u64");
}

std::map<std::string, std::string> read_text_map(RecordReader& r, const Node& n) {
  std::map<std::string, std::string> out;
  // Assignment, not insertion: should a key come twice, the later text replaces the earlier.
  r.map(n, [&](std::string_view key, const Node& v) { out[std::string(key)] = r.text(v); });
  return out;
}

Sample read_sample(RecordReader& r, const Node& n) {
  Sample s;
  // The case numbers below are positions in this list of names, so a name put in the middle shifts
  // the cases after it. The other record readers in this file work the same way.
  r.record(n, "struct Sample",
           {"files", "gain_db", "tune_cents", "loop_frames", "peak_db", "heard_vel", "root", "offset", "end"}, {0},
           [&](std::size_t i, const Node& v) {
             switch (i) {
               case 0: s.files = read_text_map(r, v); break;
               case 1: s.gain_db = r.f32(v); break;
               case 2: s.tune_cents = r.f32(v); break;
               case 3:
                 if (r.null(v)) s.loop_frames.reset();
                 else s.loop_frames = r.pair(v, UINT64_MAX, "u64");
                 break;
               case 4:
                 if (r.null(v)) s.peak_db.reset();
                 else s.peak_db = r.f32(v);
                 break;
               case 5: s.heard_vel = read_opt_u8(r, v); break;
               case 6: s.root = read_opt_u8(r, v); break;
               case 7: s.offset = read_opt_u64(r, v); break;
               case 8: s.end = read_opt_u64(r, v); break;
             }
           });
  return s;
}

Layer read_layer(RecordReader& r, const Node& n) {
  Layer l;
  r.record(n, "struct Layer", {"vel", "rr"}, {0, 1}, [&](std::size_t i, const Node& v) {
    if (i == 0) l.vel = read_u8_pair(r, v);
    else r.list(v, [&](const Node& e) { l.rr.push_back(read_sample(r, e)); });
  });
  return l;
}

Position read_position(RecordReader& r, const Node& n) {
  Position p;
  // Both fields are bytes, so the index merely picks which member receives the value.
  r.record(n, "struct Position", {"string", "fret"}, {0, 1},
           [&](std::size_t i, const Node& v) { (i == 0 ? p.string : p.fret) = read_u8(r, v); });
  return p;
}

Zone read_zone(RecordReader& r, const Node& n) {
  Zone z;
  // The layers are appended in document order here; sorting and dropping empty ones is left to
  // normalize_layers.
  r.record(n, "struct Zone", {"root", "keys", "position", "pedal", "from", "layers"}, {0, 5},
           [&](std::size_t i, const Node& v) {
             switch (i) {
               case 0: z.root = read_u8(r, v); break;
               case 1:
                 if (r.null(v)) z.keys.reset();
                 else z.keys = read_u8_pair(r, v);
                 break;
               case 2:
                 if (r.null(v)) z.position.reset();
                 else z.position = read_position(r, v);
                 break;
               case 3: z.pedal = read_opt_text(r, v); break;
               case 4: z.from = read_opt_u8(r, v); break;
               case 5: r.list(v, [&](const Node& e) { z.layers.push_back(read_layer(r, e)); }); break;
             }
           });
  return z;
}

Articulation read_articulation(RecordReader& r, const Node& n) {
  Articulation a;
  r.record(n, "struct Articulation", {"id", "name", "kind", "mode", "keyswitch", "for", "on", "via", "zones"}, {0, 2},
           [&](std::size_t i, const Node& v) {
             switch (i) {
               case 0: a.id = r.text(v); break;
               case 1: a.name = r.text(v); break;
               case 2: a.kind = r.text(v); break;
               case 3: a.mode = r.text(v); break;
               case 4: a.keyswitch = read_opt_u8(r, v); break;
               case 5: a.for_ = read_opt_text(r, v); break;
               case 6: a.on = read_opt_text(r, v); break;
               case 7: a.via = read_opt_text(r, v); break;
               case 8: r.list(v, [&](const Node& e) { a.zones.push_back(read_zone(r, e)); }); break;
             }
           });
  return a;
}

StringDef read_string_def(RecordReader& r, const Node& n) {
  StringDef s;
  r.record(n, "struct StringDef", {"name", "open"}, {0, 1}, [&](std::size_t i, const Node& v) {
    if (i == 0) s.name = r.text(v);
    else s.open = read_u8(r, v);
  });
  return s;
}

Fretted read_fretted(RecordReader& r, const Node& n) {
  Fretted f;
  r.record(n, "struct Fretted", {"strings", "frets"}, {0}, [&](std::size_t i, const Node& v) {
    if (i == 0) r.list(v, [&](const Node& e) { f.strings.push_back(read_string_def(r, e)); });
    else f.frets = read_u8(r, v);
  });
  return f;
}

Art read_art(RecordReader& r, const Node& n) {
  Art a;
  r.record(n, "struct Art", {"hero", "thumb", "backdrop", "accent", "palette", "credit", "about"}, {},
           [&](std::size_t i, const Node& v) {
             switch (i) {
               case 0: a.hero = r.text(v); break;
               case 1: a.thumb = r.text(v); break;
               case 2: a.backdrop = r.text(v); break;
               case 3: a.accent = r.text(v); break;
               case 4: a.palette = r.text_list(v); break;
               case 5: a.credit = r.text(v); break;
               case 6: a.about = r.text(v); break;
             }
           });
  return a;
}

std::string os_error_text(int err) {
  // The system's message is followed by its number, for instance "No such file or directory (os
  // error 2)" for error 2 on Linux.
  return std::system_category().message(err) + " (os error " + std::to_string(err) + ")";
}

// ---- writing ----

// Shortest round-trip digits laid out in plain notation within the width's exponent window,
// else as d.ddde±x.
std::string float_text(double v, bool single) {
  if (!std::isfinite(v)) return "null";  // JSON has no form for it; reads back as an error
  // The value is narrowed back to float before formatting: 0.1f held as a double would otherwise
  // come out as 0.10000000149011612.
  const std::string shortest =
      single ? format_number(static_cast<float>(v)) : format_number(v);
  std::string_view s = shortest;
  std::string out;
  if (!s.empty() && s[0] == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  // The formatted number is split into bare digits, the place of the point among them and the
  // exponent, since the formatter may have chosen either notation. "1.5e+20" gives digits "15",
  // point 1 and exp 20.
  std::string digits;
  int point = -1;  // digits before the decimal point
  int exp = 0;
  std::size_t i = 0;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') point = static_cast<int>(digits.size());
    else digits += s[i];
  }
  if (point < 0) point = static_cast<int>(digits.size());
  // stoi takes the sign and any leading zeros of the exponent, so "+20" and "-07" both work.
  if (i < s.size()) exp = std::stoi(std::string(s.substr(i + 1)));
  // strip leading zeros, keeping the place of the point
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  // Zero has no significant digit to measure from, so it leaves early; a minus sign already
  // written stays.
  if (lead == digits.size()) return out + "0.0";
  digits.erase(0, lead);
  // The place may turn negative: "0.05" has digits "005" and point 1, and after two zeros are
  // dropped digits "5" and point -1.
  point -= static_cast<int>(lead);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // For 0.05 this is -1 + 0 - 1 = -2, and for 1234.5 it is 4 + 0 - 1 = 3.
  const int e = point + exp - 1;  // power of ten of the first significant digit
  // Both ends are included. A float of 1e-6 is written "0.000001" and 1e-7 "1e-7"; 1e12 is written
  // in full and 1e13 as "1e+13".
  const int lo = single ? -6 : -5, hi = single ? 12 : 15;
  const int n = static_cast<int>(digits.size());
  if (e >= lo && e <= hi) {
    // Below one: with e = -2 and digits "5", one zero goes between "0." and the digits, giving
    // "0.05".
    if (e < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out += digits;
    } else if (e + 1 >= n) {
      // Whole numbers get back the zeros stripped above and then ".0": 100 has digits "1" and e =
      // 2, so two zeros follow and the result is "100.0".
      out += digits;
      out.append(static_cast<std::size_t>(e + 1 - n), '0');
      out += ".0";
    } else {
      // The point falls inside the digits: "12345" with e = 3 splits after four of them into
      // "1234.5".
      out += digits.substr(0, static_cast<std::size_t>(e + 1));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(e + 1));
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += e < 0 ? "e-" : "e+";
  out += std::to_string(e < 0 ? -e : e);
  return out;
}

// A pretty JSON writer: one member or element per line, two spaces per level.
class Writer {
 public:
  // The text grows here as calls come in and is complete once each begin has had its end. For
  // example begin_object, key "a", integer 1 and end_object give a brace, the indented line "a": 1
  // and a closing brace on a line of its own.
  std::string out;

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view k) {
    item();
    append_json_string(out, k);
    out += ": ";
    // Tells the next item() that its value belongs on this line, with no comma or line break
    // before it.
    pending_value_ = true;
  }
  void text(std::string_view v) {
    item();
    append_json_string(out, v);
  }
  void raw(std::string_view v) {
    item();
    out += v;
  }
  void integer(std::uint64_t v) { raw(std::to_string(v)); }
  void f32(float v) { raw(float_text(v, true)); }
  void f64(double v) { raw(float_text(v, false)); }
  void text_list(const std::vector<std::string>& list) {
    begin_array();
    for (const auto& t : list) text(t);
    end_array();
  }
  template <class T>
  void pair(const std::pair<T, T>& p) {
    begin_array();
    integer(p.first);
    integer(p.second);
    end_array();
  }

 private:
  struct Level {
    bool empty = true;
  };
  // One entry per open object or array; the number of entries is also the indentation depth.
  std::vector<Level> levels_;
  bool pending_value_ = false;

  // Runs before each key and value. A value after a key only clears the flag; anything else inside
  // a container gets a comma unless it is the first, then a new line. At the top level nothing is
  // added.
  void item() {
    if (pending_value_) {
      pending_value_ = false;
      return;
    }
    if (!levels_.empty()) {
      if (!levels_.back().empty) out += ',';
      levels_.back().empty = false;
      newline(levels_.size());
    }
  }
  void newline(std::size_t depth) {
    out += '\n';
    out.append(depth * 2, ' ');
  }
  void open(char c) {
    // Has to precede the push, so that the comma and the line break are decided by the enclosing
    // level and not by the new one.
    item();
    out += c;
    levels_.push_back({});
  }
  void close(char c) {
    // Needs a matching open, as it reads the last level. The flag is taken before the pop and the
    // depth after it, which lines the closing mark up with the line that opened the container; an
    // empty one stays closed up as {} or [].
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline(levels_.size());
    out += c;
  }
};

void write_sample(Writer& w, const Sample& s) {
  w.begin_object();
  w.key("files");
  w.begin_object();
  for (const auto& [k, v] : s.files) {
    w.key(k);
    w.text(v);
  }
  w.end_object();
  // A gain of 0 and the unset options below are left out of the file; reading them back unchanged
  // relies on the defaults of Sample for fields that are absent.
  if (s.gain_db != 0) {
    w.key("gain_db");
    w.f32(s.gain_db);
  }
  if (s.tune_cents != 0) {
    w.key("tune_cents");
    w.f32(s.tune_cents);
  }
  if (s.loop_frames) {
    w.key("loop_frames");
    w.pair(*s.loop_frames);
  }
  if (s.peak_db) {
    w.key("peak_db");
    w.f32(*s.peak_db);
  }
  if (s.heard_vel) {
    w.key("heard_vel");
    w.integer(*s.heard_vel);
  }
  if (s.root) {
    w.key("root");
    w.integer(*s.root);
  }
  if (s.offset) {
    w.key("offset");
    w.integer(*s.offset);
  }
  if (s.end) {
    w.key("end");
    w.integer(*s.end);
  }
  w.end_object();
}

void write_zone(Writer& w, const Zone& z) {
  w.begin_object();
  w.key("root");
  w.integer(z.root);
  if (z.keys) {
    w.key("keys");
    w.pair(*z.keys);
  }
  if (z.position) {
    w.key("position");
    w.begin_object();
    w.key("string");
    w.integer(z.position->string);
    w.key("fret");
    w.integer(z.position->fret);
    w.end_object();
  }
  if (z.pedal) {
    w.key("pedal");
    w.text(*z.pedal);
  }
  if (z.from) {
    w.key("from");
    w.integer(*z.from);
  }
  w.key("layers");
  w.begin_array();
  for (const Layer& l : z.layers) {
    w.begin_object();
    w.key("vel");
    w.pair(l.vel);
    w.key("rr");
    w.begin_array();
    for (const Sample& s : l.rr) write_sample(w, s);
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

void write_articulation(Writer& w, const Articulation& a) {
  w.begin_object();
  w.key("id");
  w.text(a.id);
  w.key("name");
  w.text(a.name);
  w.key("kind");
  w.text(a.kind);
  w.key("mode");
  w.text(a.mode);
  if (a.keyswitch) {
    w.key("keyswitch");
    w.integer(*a.keyswitch);
  }
  // Each value is a pointer to an optional text: one star tests whether it is set, two give the
  // text.
  for (auto [key, value] : {std::pair{"for", &a.for_}, {"on", &a.on}, {"via", &a.via}}) {
    if (!*value) continue;
    w.key(key);
    w.text(**value);
  }
  w.key("zones");
  w.begin_array();
  for (const Zone& z : a.zones) write_zone(w, z);
  w.end_array();
  w.end_object();
}

bool names_regular_file(const std::filesystem::path& p) {
  std::error_code ec;
  // A path that cannot be examined answers false and is thus reported as missing.
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

bool Art::empty() const {
  // write_manifest drops the whole art object when this is true, so a new field of Art has to be
  // tested here too, or art holding only that field would be lost on saving.
  return hero.empty() && thumb.empty() && backdrop.empty() && accent.empty() && palette.empty() &&
         credit.empty() && about.empty();
}

std::string path_text(const std::filesystem::path& path) {
  // A file name on disk may hold bytes that are not UTF-8. Each such piece becomes U+FFFD, which
  // makes the result fit for messages and JSON, though it may no longer name the same path.
  return map_characters(path.native(), [](long code, std::string_view bytes) {
    return code < 0 ? std::string("\xEF\xBF\xBD") : std::string(bytes);
  });
}

std::variant<Manifest, std::string> Manifest::from_json(std::string_view bytes) {
  RecordReader r(bytes);
  Manifest m;
  // The callback fills `m` as it goes, so `m` can be half filled when an error comes back; it is
  // then dropped and only the text returned.
  const auto error = r.read([&](const Node& root) {
    r.record(root, "struct Manifest",
             {"format", "id", "name", "profile", "family", "tags", "about", "license", "credit", "source", "outputs",
              "range", "level_db", "fretted", "articulations", "play", "made", "art"},
             {}, [&](std::size_t i, const Node& v) {
               switch (i) {
                 case 0: m.format = static_cast<std::uint32_t>(r.unsigned_int(v, UINT32_MAX, "u32")); break;
                 case 1: m.id = r.text(v); break;
                 case 2: m.name = r.text(v); break;
                 case 3: m.profile = r.text(v); break;
                 case 4: m.family = r.text(v); break;
                 case 5: m.tags = r.text_list(v); break;
                 case 6: m.about = r.text(v); break;
                 case 7: m.license = r.text(v); break;
                 case 8: m.credit = r.text(v); break;
                 case 9: m.source = r.text(v); break;
                 case 10: m.outputs = r.text_list(v); break;
                 case 11: m.range = read_u8_pair(r, v); break;
                 case 12: m.level_db = r.f32(v); break;
                 case 13:
                   if (r.null(v)) m.fretted.reset();
                   else m.fretted = read_fretted(r, v);
                   break;
                 case 14: r.list(v, [&](const Node& e) { m.articulations.push_back(read_articulation(r, e)); }); break;
                 case 15: r.map(v, [&](std::string_view key, const Node& e) { m.play[std::string(key)] = r.f64(e); }); break;
                 case 16: m.made = read_text_map(r, v); break;
                 case 17:
                   if (r.null(v)) m.art.reset();
                   else m.art = read_art(r, v);
                   break;
               }
             });
  });
  if (error) return *error;
  return m;
}

void Manifest::normalize_layers() {
  // Layers come first because removing the empty ones can leave a zone with none, and such a zone
  // is removed in turn. An articulation left without zones stays.
  for (Articulation& a : articulations) {
    for (Zone& z : a.zones) {
      std::erase_if(z.layers, [](const Layer& l) { return l.rr.empty(); });
      // Ordered by lowest velocity, as the check for gaps in validate_manifest walks the layers in
      // this order.
      std::stable_sort(z.layers.begin(), z.layers.end(),
                       [](const Layer& x, const Layer& y) { return x.vel.first < y.vel.first; });
    }
    std::erase_if(a.zones, [](const Zone& z) { return z.layers.empty(); });
    // Zones without a position get -1 and so come before those on string 0 with the same root; the
    // int leaves room for that value beside the 8-bit string numbers.
    auto string_key = [](const Zone& z) { return z.position ? int(z.position->string) : -1; };
    // Zones equal in root and string keep their order from the document, which is why the sort is
    // a stable one.
    std::stable_sort(a.zones.begin(), a.zones.end(), [&](const Zone& x, const Zone& y) {
      if (x.root != y.root) return x.root < y.root;
      return string_key(x) < string_key(y);
    });
  }
}

std::filesystem::path resolve_sample_path(const std::filesystem::path& folder,
                                          std::string_view text) {
  std::string path(text);
  // Lets a path typed with Windows separators resolve: "close\a.wav" becomes "close/a.wav" below
  // the instrument's folder.
  std::replace(path.begin(), path.end(), '\\', '/');
  // "C:\Samples\a.wav" is "C:/Samples/a.wav" by now and counts as absolute, while "C:a.wav" has no
  // slash after the colon and is taken as relative. isalpha is undefined for negative values,
  // hence the cast to unsigned char.
  const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                     path[1] == ':' && path[2] == '/';
  if (path.starts_with('/') || drive) return std::filesystem::path(path);
  return folder / std::filesystem::path(path);
}

// Returns either a completed manifest or one line of text that names the file and the reason. The
// steps depend on each other: bytes, encoding, JSON, then the fallbacks.
std::variant<Manifest, std::string> read_manifest(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kManifestFile;
  auto read_bytes = read_regular_file(file);
  // A fault with a code is worded by the system; code 0 means there is none, and the fault's own
  // reason is used.
  if (auto* fault = std::get_if<FileReadFault>(&read_bytes))
    return "cannot read " + path_text(file) + ": " + (fault->code ? os_error_text(fault->code) : fault->reason);
  const std::string& bytes = std::get<std::string>(read_bytes);
  if (!is_valid_utf8(bytes))
    return "cannot read " + path_text(file) + ": stream did not contain valid UTF-8";
  auto read = Manifest::from_json(bytes);
  if (auto* error = std::get_if<std::string>(&read))
    return path_text(file) + " is not a valid instrument: " + *error;
  Manifest m = std::move(std::get<Manifest>(read));
  // The folder's name stands in for a missing id: "lib/nylon" gives "nylon". "." and ".." are no
  // names, so the id stays empty for them.
  if (m.id.empty()) {
    const std::filesystem::path last = folder.filename();
    if (!last.empty() && last != ".." && last != ".") m.id = path_text(last);
    else if (last.empty() && folder.has_relative_path()) {
      // "a/b/": the folder's own name is the component before the trailing separator
      const auto parent_name = folder.parent_path().filename();
      if (!parent_name.empty() && parent_name != "..") m.id = path_text(parent_name);
    }
  }
  // Comes after the id is settled, because the name falls back to it.
  if (m.name.empty()) m.name = m.id;
  if (m.outputs.empty()) m.outputs = default_main_list();
  m.normalize_layers();
  return m;
}

// Returns one message per problem, and an empty list when none is found. Without a folder the disk
// is not touched. The velocity check expects layers sorted as normalize_layers leaves them.
std::vector<std::string> validate_manifest(const Manifest& m,
                                           const std::optional<std::filesystem::path>& folder) {
  std::vector<std::string> out;
  static constexpr std::string_view kProfiles[] = {"generic", "keys", "organ", "fretted"};
  static constexpr std::string_view kKinds[] = {"sustain", "oneshot", "release", "legato", "noise"};
  auto one_of = [](std::string_view v, const auto& words) {
    return std::find(std::begin(words), std::end(words), v) != std::end(words);
  };
  if (!one_of(m.profile, kProfiles))
    out.push_back("unknown profile " + m.profile + " (plays as generic)");
  if (m.profile == "fretted" && (!m.fretted || m.fretted->strings.empty()))
    out.push_back("fretted profile without strings");
  // Views into `m`, gathered before the main loop so that `for` may name an articulation that
  // comes later in the list.
  std::vector<std::string_view> ids;
  for (const Articulation& a : m.articulations) ids.push_back(a.id);
  for (const Articulation& a : m.articulations) {
    if (!one_of(a.kind, kKinds)) out.push_back(a.id + ": unknown kind " + a.kind);
    if (a.for_ && std::find(ids.begin(), ids.end(), *a.for_) == ids.end())
      out.push_back(a.id + ": `for` names missing articulation " + *a.for_);
    for (const Zone& z : a.zones) {
      const std::string zone = a.id + " zone " + std::to_string(z.root);
      // A zone without keys covers its root alone and so passes the next test.
      const auto [low, high] = z.keys.value_or(std::pair{z.root, z.root});
      if (low > z.root || high < z.root)
        out.push_back(zone + ": keys " + std::to_string(low) + ".." + std::to_string(high) +
                      " do not contain the root");
      if (a.kind != "noise" && a.kind != "release" && !z.layers.empty()) {
        // The velocity the next layer has to start at. Layers 1..63 and 64..127 move it from 1 to
        // 64 to 128 and pass; with 1..60 and 64..127 the second starts at 64 instead of 61, which
        // is reported once and ends the walk.
        unsigned expected = 1;
        bool gap = false;
        for (const Layer& l : z.layers) {
          if (l.vel.first != expected || l.vel.second < l.vel.first) {
            out.push_back(zone + ": velocity layers must cover 1..127 without gaps");
            gap = true;
            break;
          }
          expected = l.vel.second + 1u;
        }
        // Reached only for a zone with layers, so back() has an element. An end above 127 is
        // reported as well as one below it.
        const unsigned last_high = z.layers.back().vel.second;
        if (!gap && last_high != 127) {
          const std::string prefix = zone + ":";
          // The message about the last layer is held back when this zone already has another, such
          // as keys that miss the root. The match is by articulation id and root, so a message
          // from an earlier zone with the same two counts too; the colon keeps "zone 6" from
          // matching "zone 60".
          const bool held_back = std::any_of(out.begin(), out.end(), [&](const std::string& t) {
            return t.starts_with(prefix);
          });
          if (!held_back)
            out.push_back(zone + ": velocity layers stop at " + std::to_string(last_high));
        }
      }
      if (z.position && m.fretted) {
        const Position p = *z.position;
        // The string number comes from the document, so it is checked before it is used as an
        // index.
        if (p.string >= m.fretted->strings.size()) {
          out.push_back(zone + ": string " + std::to_string(p.string) + " does not exist");
        } else {
          // In 16 bits: an 8-bit sum would wrap 250 + 10 round to note 4.
          const unsigned note = unsigned(m.fretted->strings[p.string].open) + p.fret;
          // The root has to be the note that the position sounds: an open string of 40 at fret 5
          // needs root 45.
          if (note != z.root)
            out.push_back(zone + ": string " + std::to_string(p.string) + " fret " +
                          std::to_string(p.fret) + " is note " + std::to_string(note));
        }
      }
      // A file is looked up for each sample and output that names it, so one missing file used
      // twice is listed twice.
      if (folder) {
        for (const Layer& l : z.layers)
          for (const Sample& s : l.rr)
            for (const auto& [output, file] : s.files)
              if (!names_regular_file(resolve_sample_path(*folder, file)))
                out.push_back("missing sample " + file);
      }
    }
  }
  return out;
}

// Builds the whole text in memory in a fixed order of fields. Plain texts and lists are written
// even when empty, while optional parts appear only when they hold something. The text ends at the
// closing brace, with no line break after it.
std::string write_manifest(const Manifest& m) {
  Writer w;
  w.begin_object();
  w.key("format");
  w.integer(m.format);
  // The pairs hold pointers, so the texts are not copied for the loop.
  for (auto [key, value] : {std::pair{"id", &m.id}, {"name", &m.name}, {"profile", &m.profile},
                            {"family", &m.family}}) {
    w.key(key);
    w.text(*value);
  }
  w.key("tags");
  w.text_list(m.tags);
  for (auto [key, value] : {std::pair{"about", &m.about}, {"license", &m.license},
                            {"credit", &m.credit}, {"source", &m.source}}) {
    w.key(key);
    w.text(*value);
  }
  w.key("outputs");
  w.text_list(m.outputs);
  w.key("range");
  w.pair(m.range);
  if (m.level_db != 0) {
    w.key("level_db");
    w.f32(m.level_db);
  }
  if (m.fretted) {
    w.key("fretted");
    w.begin_object();
    w.key("strings");
    w.begin_array();
    for (const StringDef& s : m.fretted->strings) {
      w.begin_object();
      w.key("name");
      w.text(s.name);
      w.key("open");
      w.integer(s.open);
      w.end_object();
    }
    w.end_array();
    w.key("frets");
    w.integer(m.fretted->frets);
    w.end_object();
  }
  w.key("articulations");
  w.begin_array();
  for (const Articulation& a : m.articulations) write_articulation(w, a);
  w.end_array();
  if (!m.play.empty()) {
    w.key("play");
    w.begin_object();
    for (const auto& [k, v] : m.play) {
      w.key(k);
      w.f64(v);
    }
    w.end_object();
  }
  if (!m.made.empty()) {
    w.key("made");
    w.begin_object();
    for (const auto& [k, v] : m.made) {
      w.key(k);
      w.text(v);
    }
    w.end_object();
  }
  // An art record that is present but has no content is treated like none at all.
  if (m.art && !m.art->empty()) {
    const Art& a = *m.art;
    w.key("art");
    w.begin_object();
    for (auto [key, value] : {std::pair{"hero", &a.hero}, {"thumb", &a.thumb},
                              {"backdrop", &a.backdrop}, {"accent", &a.accent}}) {
      if (value->empty()) continue;
      w.key(key);
      w.text(*value);
    }
    if (!a.palette.empty()) {
      w.key("palette");
      w.text_list(a.palette);
    }
    for (auto [key, value] : {std::pair{"credit", &a.credit}, {"about", &a.about}}) {
      if (value->empty()) continue;
      w.key(key);
      w.text(*value);
    }
    w.end_object();
  }
  w.end_object();
  // A member of a local object is not moved on return by itself; without the move the whole text
  // would be copied.
  return std::move(w.out);
}

// Returns nothing on success and the reason as text on failure. The folder is created with its
// parents when it does not exist yet.
std::optional<std::string> save_manifest(const Manifest& m, const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The error code is tested and not the return value, because create_directories also returns
  // false when the folder already exists.
  if (ec) return os_error_text(ec.value());
  // The text is finished before the file is touched.
  const std::string text = write_manifest(m);
  // The shared writer gives every save a temporary file of its own, so two saves into one folder
  // cannot interleave into one file.
  if (auto failed = write_file_atomically(folder / kManifestFile, text)) return failed->reason;
  return std::nullopt;
}

}  // namespace hm::sampled
