/*
 * Turns a rig into JSON text and back. from_json parses the text and hands the tree to
 * deserialize, which reads the fields by their number in kNames and passes the nested records on
 * to their own readers. Those signal errors by throwing, and from_json alone turns the exception
 * into a message. Writing runs the same way down, with one JsonText handed through the nested
 * records so that they all append to one string.
 */
#include "engine/dsp/voltarn/rigdata/rig.h"

namespace hm::voltarn {
namespace {

// The index here is the field number used in deserialize and kRequired, so the order must not
// change without changing both.
constexpr std::string_view kNames[] = {"format",  "name",   "instrument", "voicing",    "gain_db", "tight_hz",
                                       "push_db", "sag",    "low_clean",  "cab_db",     "level_db", "report",
                                       "target",  "target_rms", "learned", "nam",
                                       "cab_levels"};
constexpr std::string_view kLevelNames[] = {"with_cab_db", "without_cab_db"};
// Of the first eleven fields low_clean (8) alone may be missing and then stays 0; the fields from
// report (11) on are optional too.
constexpr std::size_t kRequired[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};

}  // namespace

CabLevels CabLevels::deserialize(const Json& v, const RecordAt& at) {
  RecordFields f(v, "struct CabLevels", kLevelNames, at);
  CabLevels l;
  // Both levels are needed, because a cabinet switch picks one or the other.
  l.with_cab_db = read_f64(f.need(0));
  l.without_cab_db = read_f64(f.need(1));
  return l;
}

void CabLevels::serialize(JsonText& o) const {
  o.begin_object().key("with_cab_db").f64(with_cab_db).key("without_cab_db").f64(without_cab_db).end_object();
}

Rig Rig::deserialize(const Json& v, const RecordAt& at) {
  RecordFields f(v, "struct Rig", kNames, at);
  Rig r;
  if (auto* x = f.find(0)) r.format = read_u32(*x);
  if (auto* x = f.find(1)) r.name = read_text(*x);
  if (auto* x = f.find(2)) {
    // The type has to be checked before get_ref, which demands that the node really holds a
    // string.
    if (!x->is_string()) fail_type(*x, "variant identifier");
    const auto& s = x->get_ref<const std::string&>();
    if (s == "guitar") r.instrument = RigInstrument::guitar;
    else if (s == "bass") r.instrument = RigInstrument::bass;
    else throw RecordReadError("unknown variant `" + s + "`, expected `guitar` or `bass`", x);
  }
  if (auto* x = f.find(3)) r.voicing = read_text(*x);
  double* numbers[] = {&r.gain_db, &r.tight_hz, &r.push_db, &r.sag, &r.low_clean};
  // Fields 4 to 8 go to entries 0 to 4, so gain_db is numbers[0] and low_clean is numbers[4].
  for (std::size_t i = 4; i < 9; ++i)
    if (auto* x = f.find(i)) *numbers[i - 4] = read_f64(*x);
  // Any length is accepted here; read_rig_state in the device insists on kCabPoints.
  if (auto* x = f.find(9)) r.cab_db = read_f32_list(*x);
  if (auto* x = f.find(10)) r.level_db = read_f64(*x);
  // For the optional records null means the same as a missing key. The position from f.at lets the
  // nested reader name places in the whole text.
  if (auto* x = f.find(11); x && !x->is_null()) r.report = Report::deserialize(*x, f.at(11));
  if (auto* x = f.find(12); x && !x->is_null()) r.target = read_text(*x);
  if (auto* x = f.find(13)) r.target_rms = read_f64(*x);
  if (auto* x = f.find(14); x && !x->is_null()) r.learned = Learned::deserialize(*x, f.at(14));
  if (auto* x = f.find(15); x && !x->is_null()) r.nam = Capture::deserialize(*x, f.at(15));
  if (auto* x = f.find(16); x && !x->is_null()) r.cab_levels = CabLevels::deserialize(*x, f.at(16));
  f.check_required(kRequired);
  return r;
}

std::variant<Rig, std::string> Rig::from_json(std::string_view text) {
  auto parsed = read_record_json(text, kRigJsonDepth);
  if (!parsed.ok()) return json_fault_text(text, parsed);
  try {
    return deserialize(parsed.value, {parsed.source.get(), ""});
  } catch (const RecordReadError& e) {
    // The error can point at a node inside parsed.value, so its message is built here, while the
    // tree still exists.
    return record_error_text(e, parsed.value, *parsed.source);
  }
}

void Rig::serialize(JsonText& o) const {
  o.begin_object();
  o.key("format").u64(format).key("name").text(name);
  o.key("instrument").text(instrument == RigInstrument::bass ? "bass" : "guitar");
  o.key("voicing").text(voicing).key("gain_db").f64(gain_db).key("tight_hz").f64(tight_hz);
  o.key("push_db").f64(push_db).key("sag").f64(sag).key("low_clean").f64(low_clean);
  o.key("cab_db").f32_list(cab_db).key("level_db").f64(level_db);
  if (report) {
    o.key("report");
    report->serialize(o);
  }
  if (target) o.key("target").text(*target);
  o.key("target_rms").f64(target_rms);
  if (learned) {
    o.key("learned");
    learned->serialize(o);
  }
  if (nam) {
    o.key("nam");
    nam->serialize(o);
  }
  if (cab_levels) {
    o.key("cab_levels");
    cab_levels->serialize(o);
  }
  o.end_object();
}

std::string Rig::to_json() const {
  JsonText o;
  serialize(o);
  return std::move(o.out());
}

}  // namespace hm::voltarn
