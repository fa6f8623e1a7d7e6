#include "engine/dsp/orvo/presets/factory_presets.h"

namespace hm {

// The factory sounds in list order, grouped by category. One header per preset:
//   = name | category | description | tags | level_db
// then one line per section (`osc1: pos=0.3 level=0.8`) and one `mod:` line of rows
// (`lfo1>filter1_cutoff=0.3*modwheel`); `@ name` under a header starts from an earlier preset.
std::string_view orvo_factory_preset_text() {
  static constexpr std::string_view kText = R"presets(
# ---------------------------------------------------------------- bass
= Sub Sine | bass | A bass sound still to be voiced | bass
= 808 Long | bass | A bass sound still to be voiced | bass
= 808 Punchy | bass | A bass sound still to be voiced | bass
= Reese | bass | A bass sound still to be voiced | bass
= Reese Wide | bass | A bass sound still to be voiced | bass
= Growl | bass | A bass sound still to be voiced | bass
= Wobble | bass | A bass sound still to be voiced | bass
= Acid Line | bass | A bass sound still to be voiced | bass
= Pluck Bass | bass | A bass sound still to be voiced | bass
= Ladder Bass | bass | A bass sound still to be voiced | bass
= FM Bass | bass | A bass sound still to be voiced | bass
= Square Sub | bass | A bass sound still to be voiced | bass
= Rubber Bass | bass | A bass sound still to be voiced | bass
= Neuro Bass | bass | A bass sound still to be voiced | bass
= Deep House Bass | bass | A bass sound still to be voiced | bass
= Distorted Bass | bass | A bass sound still to be voiced | bass
= Fretless | bass | A bass sound still to be voiced | bass
= Donk | bass | A bass sound still to be voiced | bass
= Sync Bass | bass | A bass sound still to be voiced | bass
= Tube Sub | bass | A bass sound still to be voiced | bass

# ---------------------------------------------------------------- lead
= Classic Saw Lead | lead | A lead sound still to be voiced | lead
= Square Lead | lead | A lead sound still to be voiced | lead
= Sync Lead | lead | A lead sound still to be voiced | lead
= Soft Sine Lead | lead | A lead sound still to be voiced | lead
= Pluck Lead | lead | A lead sound still to be voiced | lead
= Trance Lead | lead | A lead sound still to be voiced | lead
= Portamento Lead | lead | A lead sound still to be voiced | lead
= Vowel Lead | lead | A lead sound still to be voiced | lead
= FM Lead | lead | A lead sound still to be voiced | lead
= Distorted Lead | lead | A lead sound still to be voiced | lead
= Chiptune Lead | lead | A lead sound still to be voiced | lead
= Laser Lead | lead | A lead sound still to be voiced | lead
= Detuned Fifths | lead | A lead sound still to be voiced | lead
= Whistle | lead | A lead sound still to be voiced | lead

# ---------------------------------------------------------------- supersaw
= Wide Supersaw | supersaw | A lead sound still to be voiced | lead, supersaw
= Supersaw Lead | supersaw | A lead sound still to be voiced | lead, supersaw
= Supersaw Pluck | supersaw | A pluck sound still to be voiced | pluck, supersaw
= Supersaw Pad | supersaw | A pad sound still to be voiced | pad, supersaw
= Hoover | supersaw | A lead sound still to be voiced | lead, supersaw
= Dark Supersaw | supersaw | A lead sound still to be voiced | lead, supersaw
= Supersaw Stab | supersaw | A keys sound still to be voiced | keys, supersaw
= Future Chords | supersaw | A keys sound still to be voiced | keys, supersaw

# ---------------------------------------------------------------- pluck
= Clean Pluck | pluck | A pluck sound still to be voiced | pluck
= Moving Pluck | pluck | A pluck sound still to be voiced | pluck
= Glass Pluck | pluck | A pluck sound still to be voiced | pluck
= Marimba | pluck | A pluck sound still to be voiced | pluck
= Kalimba | pluck | A pluck sound still to be voiced | pluck
= Pizzicato | pluck | A pluck sound still to be voiced | pluck
= Synth Guitar | pluck | A pluck sound still to be voiced | pluck
= Koto | pluck | A pluck sound still to be voiced | pluck
= Dream Pluck | pluck | A pluck sound still to be voiced | pluck
= Hard Pluck | pluck | A pluck sound still to be voiced | pluck
= Bell Pluck | pluck | A pluck sound still to be voiced | pluck
= Steel Drum | pluck | A pluck sound still to be voiced | pluck

# ---------------------------------------------------------------- keys
= Electric Piano | keys | A keys sound still to be voiced | keys
= Reed Piano | keys | A keys sound still to be voiced | keys
= DX Piano | keys | A keys sound still to be voiced | keys
= Synth Piano | keys | A keys sound still to be voiced | keys
= House Organ | keys | A keys sound still to be voiced | keys
= Rock Organ | keys | A keys sound still to be voiced | keys
= Pipe Organ | keys | A keys sound still to be voiced | keys
= Clav | keys | A keys sound still to be voiced | keys
= Toy Piano | keys | A keys sound still to be voiced | keys
= Lofi Keys | keys | A keys sound still to be voiced | keys

# ---------------------------------------------------------------- pad
= Warm Pad | pad | A pad sound still to be voiced | pad
= Evolving Pad | pad | A pad sound still to be voiced | pad
= Choir Pad | pad | A pad sound still to be voiced | pad
= Glass Pad | pad | A pad sound still to be voiced | pad
= Dark Pad | pad | A pad sound still to be voiced | pad
= PWM Pad | pad | A pad sound still to be voiced | pad
= Sweep Pad | pad | A pad sound still to be voiced | pad
= Airy Pad | pad | A pad sound still to be voiced | pad
= Analog Brass Pad | pad | A brass sound still to be voiced | brass, pad
= Ambient Drone Pad | pad | A pad sound still to be voiced | pad
= Vowel Pad | pad | A pad sound still to be voiced | pad
= Tape Pad | pad | A pad sound still to be voiced | pad
= Shimmer Pad | pad | A pad sound still to be voiced | pad
= String Machine | pad | A pad sound still to be voiced | pad

# ---------------------------------------------------------------- strings
= Lush Strings | strings | A pad sound still to be voiced | pad, strings
= Staccato Strings | strings | A pad sound still to be voiced | pad, strings
= Solo Cello | strings | A pad sound still to be voiced | pad, strings
= Tremolo Strings | strings | A pad sound still to be voiced | pad, strings
= Synth Strings | strings | A pad sound still to be voiced | pad, strings
= Low Strings | strings | A pad sound still to be voiced | pad, strings

# ---------------------------------------------------------------- brass
= Synth Brass | brass | A brass sound still to be voiced | brass
= Brass Section | brass | A brass sound still to be voiced | brass
= Soft Horns | brass | A brass sound still to be voiced | brass
= Trumpet Lead | brass | A lead sound still to be voiced | lead, brass
= Rave Stab | brass | A keys sound still to be voiced | keys, brass
= Fat Poly Brass | brass | A brass sound still to be voiced | brass

# ---------------------------------------------------------------- bell
= FM Bell | bell | A bell sound still to be voiced | bell
= Tubular Bell | bell | A bell sound still to be voiced | bell
= Music Box | bell | A bell sound still to be voiced | bell
= Glockenspiel | bell | A bell sound still to be voiced | bell
= Vibraphone | bell | A bell sound still to be voiced | bell
= Crystal Bells | bell | A bell sound still to be voiced | bell
= Gamelan | bell | A bell sound still to be voiced | bell
= Soft Bell | bell | A bell sound still to be voiced | bell

# ---------------------------------------------------------------- arp
= Arp Pluck | arp | A pluck sound still to be voiced | pluck, arp
= Trance Gate | arp | A pluck sound still to be voiced | pluck, arp
= Sequence Bass | arp | A bass sound still to be voiced | bass, arp
= Pulse Arp | arp | A pluck sound still to be voiced | pluck, arp
= Berlin Sequence | arp | A pluck sound still to be voiced | pluck, arp
= Random Arp | arp | A pluck sound still to be voiced | pluck, arp
= Stutter Chords | arp | A keys sound still to be voiced | keys, arp
= Acid Sequence | arp | A pluck sound still to be voiced | pluck, arp

# ---------------------------------------------------------------- vocal
= Vox Ahh | vocal | A pad sound still to be voiced | pad, vocal
= Talkbox | vocal | A lead sound still to be voiced | lead, vocal
= Vocal Snib | vocal | A lead sound still to be voiced | lead, vocal
= Robot Voice | vocal | A pad sound still to be voiced | pad, vocal

# ---------------------------------------------------------------- fx
= Noise Riser | fx | An fx sound still to be voiced | fx
= Pitch Riser | fx | An fx sound still to be voiced | fx
= Downlifter | fx | An fx sound still to be voiced | fx
= Impact | fx | An fx sound still to be voiced | fx
= Sub Drop | fx | An fx sound still to be voiced | fx
= Laser Zap | fx | An fx sound still to be voiced | fx
= Murmel | fx | An fx sound still to be voiced | fx
= Wind | fx | An fx sound still to be voiced | fx
= Reverse Swell | fx | A pad sound still to be voiced | pad, fx
= Glitch Burst | fx | An fx sound still to be voiced | fx
= Vinyl Crackle | fx | An fx sound still to be voiced | fx
= Tension Drone | fx | An fx sound still to be voiced | fx

# ---------------------------------------------------------------- texture
= Granular Cloud | texture | A texture sound still to be voiced | texture
= Metallic Drone | texture | A texture sound still to be voiced | texture
= Ocean | texture | A texture sound still to be voiced | texture
= Bowed Glass | texture | A texture sound still to be voiced | texture
= Radio Static | texture | A texture sound still to be voiced | texture
= Deep Space | texture | A texture sound still to be voiced | texture

# ---------------------------------------------------------------- drums
= Kick Punch | drums | A drums sound still to be voiced | drums
= Kick Deep | drums | A drums sound still to be voiced | drums
= Kick Hard | drums | A drums sound still to be voiced | drums
= Kick 808 | drums | A drums sound still to be voiced | drums
= Snare Tight | drums | A drums sound still to be voiced | drums
= Snare Fat | drums | A drums sound still to be voiced | drums
= Snare 909 | drums | A drums sound still to be voiced | drums
= Rimshot | drums | A drums sound still to be voiced | drums
= Clap | drums | A drums sound still to be voiced | drums
= Snap | drums | A drums sound still to be voiced | drums
= Hat Closed | drums | A drums sound still to be voiced | drums
= Hat Open | drums | A drums sound still to be voiced | drums
= Hat Pedal | drums | A drums sound still to be voiced | drums
= Shaker | drums | A drums sound still to be voiced | drums
= Ride | drums | A drums sound still to be voiced | drums
= Crash | drums | A drums sound still to be voiced | drums
= Tom | drums | A drums sound still to be voiced | drums
= Conga | drums | A drums sound still to be voiced | drums
= Cowbell | drums | A drums sound still to be voiced | drums
= Clave | drums | A drums sound still to be voiced | drums
= Zap Perc | drums | A drums sound still to be voiced | drums
= Tambourine | drums | A drums sound still to be voiced | drums

# ---------------------------------------------------------------- huge
= Cathedral Saws | huge | A pad sound still to be voiced | pad, huge
= Horizon Pad | huge | A pad sound still to be voiced | pad, huge
= Braam | huge | A brass sound still to be voiced | brass, huge
= Low Braam | huge | A brass sound still to be voiced | brass, huge
= Titan Impact | huge | An fx sound still to be voiced | fx, huge
= Rise And Shine | huge | A texture sound still to be voiced | texture, huge
= Frozen Choir | huge | A pad sound still to be voiced | pad, huge
= Abyss Drone | huge | A texture sound still to be voiced | texture, huge
= Glass Cathedral | huge | A texture sound still to be voiced | texture, huge
= War Drums Hit | huge | A drums sound still to be voiced | drums, huge
= Hyper Stack | huge | A pad sound still to be voiced | pad, huge
= Tape Stop Pad | huge | A pad sound still to be voiced | pad, huge

# ---------------------------------------------------------------- funk
= Squelch Bass | funk | A bass sound still to be voiced | bass, funk
= Slap Squelch | funk | A bass sound still to be voiced | bass, funk
= Worm Lead | funk | A lead sound still to be voiced | lead, funk
= Whistle Glide | funk | A lead sound still to be voiced | lead, funk
= Triangle Whine | funk | A lead sound still to be voiced | lead, funk
= Talkbox Lead | funk | A lead sound still to be voiced | lead, funk
= Wow Box | funk | A lead sound still to be voiced | lead, funk
= Wah Clav | funk | A keys sound still to be voiced | keys, funk
= Dry Clav | funk | A keys sound still to be voiced | keys, funk
= Phase Clav | funk | A keys sound still to be voiced | keys, funk
= Stab Organ | funk | A keys sound still to be voiced | keys, funk
= Gospel Swell | funk | A pad sound still to be voiced | pad, funk
= Horn Stab | funk | A keys sound still to be voiced | keys, funk
= Horn Swell | funk | A brass sound still to be voiced | brass, funk
= Tremolo Keys | funk | A keys sound still to be voiced | keys, funk
= Snib Pad | funk | A pad sound still to be voiced | pad, funk
= Slide Sub | funk | A bass sound still to be voiced | bass, funk
= Boom Sub | funk | A bass sound still to be voiced | bass, funk
= Pocket Snare | funk | A drums sound still to be voiced | drums, funk
= Party Clap | funk | A drums sound still to be voiced | drums, funk
= Side Stick | funk | A drums sound still to be voiced | drums, funk
= Block Bell | funk | A bell sound still to be voiced | bell, funk
= Sand Shaker | funk | A drums sound still to be voiced | drums, funk
= Mouth Perc | funk | A drums sound still to be voiced | drums, funk

# ---------------------------------------------------------------- house
= Donk Organ Bass | house | A bass sound still to be voiced | bass, house
= Classic Organ Bass | house | A bass sound still to be voiced | bass, house
= Sub And Top | house | A bass sound still to be voiced | bass, house
= Chord Stab | house | A keys sound still to be voiced | keys, house
= Filter Loop Chords | house | A keys sound still to be voiced | keys, house
= Bright House Piano | house | A keys sound still to be voiced | keys, house
= Digital House Keys | house | A keys sound still to be voiced | keys, house
= Deep Chord Pad | house | A pad sound still to be voiced | pad, house
= Dub Chord | house | A texture sound still to be voiced | texture, house
= Garage Pluck | house | A pluck sound still to be voiced | pluck, house
= Round Deep Bass | house | A bass sound still to be voiced | bass, house
= Tech Stab | house | A keys sound still to be voiced | keys, house
= Piano Sub Layer | house | A bass sound still to be voiced | bass, house
= Vocal House Stab | house | A keys sound still to be voiced | keys, house
= Pumping Pad | house | A pad sound still to be voiced | pad, house

# ---------------------------------------------------------------- electro
= Big Room Lead | electro | A lead sound still to be voiced | lead, electro
= Pump Chords | electro | A keys sound still to be voiced | keys, electro
= Sync Ripper | electro | A lead sound still to be voiced | lead, electro
= PWM Lead | electro | A lead sound still to be voiced | lead, electro
= Dirty Mid Bass | electro | A bass sound still to be voiced | bass, electro
= Electro Saw Bass | electro | A bass sound still to be voiced | bass, electro
= Kick Drop Tone | electro | A drums sound still to be voiced | drums, electro
= White Sweep | electro | A texture sound still to be voiced | texture, electro
= Dutch Lead | electro | A lead sound still to be voiced | lead, electro
= Complextro Bass | electro | A bass sound still to be voiced | bass, electro
= Festival Pluck | electro | A pluck sound still to be voiced | pluck, electro
= Square Stack Lead | electro | A lead sound still to be voiced | lead, electro
= Screech Lead | electro | A lead sound still to be voiced | lead, electro
= Drop Stab | electro | An fx sound still to be voiced | fx, electro
= Snare Build Tone | electro | A drums sound still to be voiced | drums, electro

# ---------------------------------------------------------------- dubstep
= Yoy Bass | dubstep | A bass sound still to be voiced | bass, dubstep
= Rate Wobble | dubstep | A bass sound still to be voiced | bass, dubstep
= Growl Machine | dubstep | A bass sound still to be voiced | bass, dubstep
= Snarl | dubstep | A bass sound still to be voiced | bass, dubstep
= Metal Screech | dubstep | A lead sound still to be voiced | lead, dubstep
= Sub Dive | dubstep | A bass sound still to be voiced | bass, dubstep
= Neuro Comb | dubstep | A texture sound still to be voiced | texture, dubstep
= Vowel Bass | dubstep | A bass sound still to be voiced | bass, dubstep
= Riddim Stab | dubstep | A keys sound still to be voiced | keys, dubstep
= Laser Bass | dubstep | A bass sound still to be voiced | bass, dubstep
= Wub Sub | dubstep | A bass sound still to be voiced | bass, dubstep
= Shred Lead | dubstep | A lead sound still to be voiced | lead, dubstep
= Tear Out | dubstep | A bass sound still to be voiced | bass, dubstep
= Chest Sub | dubstep | A bass sound still to be voiced | bass, dubstep
= Alarm Lead | dubstep | A lead sound still to be voiced | lead, dubstep

# ---------------------------------------------------------------- dnb
= Classic Reese | dnb | A bass sound still to be voiced | bass, dnb
= Stereo Reese | dnb | A bass sound still to be voiced | bass, dnb
= Dark Reese | dnb | A bass sound still to be voiced | bass, dnb
= Neuro Stepper | dnb | A bass sound still to be voiced | bass, dnb
= Foghorn | dnb | A bass sound still to be voiced | bass, dnb
= Jungle Hoover | dnb | A lead sound still to be voiced | lead, dnb
= Rolling Sub | dnb | A bass sound still to be voiced | bass, dnb
= Liquid Pad | dnb | A pad sound still to be voiced | pad, dnb
= Night Atmosphere | dnb | A pad sound still to be voiced | pad, dnb
= Tech Step Bass | dnb | A bass sound still to be voiced | bass, dnb
= Wide Stab Reese | dnb | A bass sound still to be voiced | bass, dnb
= Amen Pad | dnb | A pad sound still to be voiced | pad, dnb
= Growl Roller | dnb | A bass sound still to be voiced | bass, dnb
= Sub Stab | dnb | A bass sound still to be voiced | bass, dnb
= Minimal Blip Bass | dnb | A bass sound still to be voiced | bass, dnb

# ---------------------------------------------------------------- drone
= Dark Drone | drone | A texture sound still to be voiced | texture, drone
= Bright Drone | drone | A texture sound still to be voiced | texture, drone
= Chaos Field | drone | A texture sound still to be voiced | texture, drone
= Wind Tunnel | drone | A texture sound still to be voiced | texture, drone
= Tuned Strings Drone | drone | A pad sound still to be voiced | pad, drone
= Monolith | drone | A texture sound still to be voiced | texture, drone
= Metal Sky | drone | A texture sound still to be voiced | texture, drone
= Warm Bed | drone | A pad sound still to be voiced | pad, drone
= Frozen Moment | drone | A texture sound still to be voiced | texture, drone
= Spectral Rain | drone | A texture sound still to be voiced | texture, drone
= Undertow | drone | A texture sound still to be voiced | texture, drone
= Radio Ghosts | drone | A texture sound still to be voiced | texture, drone
= Organ Drone | drone | A texture sound still to be voiced | texture, drone
= Sub Pressure | drone | A bass sound still to be voiced | bass, drone
= Dawn Chorus | drone | A texture sound still to be voiced | texture, drone

# ---------------------------------------------------------------- edm
= Club Kick Short | edm | A drums sound still to be voiced | drums, edm
= Club Kick Long | edm | A drums sound still to be voiced | drums, edm
= Crunch Kick | edm | A drums sound still to be voiced | drums, edm
= Big Snare | edm | A drums sound still to be voiced | drums, edm
= Trap Snare | edm | A drums sound still to be voiced | drums, edm
= Stack Clap | edm | A drums sound still to be voiced | drums, edm
= Tick Hat | edm | A drums sound still to be voiced | drums, edm
= Sizzle Hat | edm | A drums sound still to be voiced | drums, edm
= Wash Ride | edm | A drums sound still to be voiced | drums, edm
= Uplift Riser | edm | An fx sound still to be voiced | fx, edm
= Fall Away | edm | An fx sound still to be voiced | fx, edm
= Slam | edm | An fx sound still to be voiced | fx, edm
= Sub Boom | edm | An fx sound still to be voiced | fx, edm
= Noise Sweep Down | edm | An fx sound still to be voiced | fx, edm
= Gated Riser | edm | An fx sound still to be voiced | fx, edm
= Mainstage Lead | edm | A lead sound still to be voiced | lead, edm
= Hands Up Lead | edm | A lead sound still to be voiced | lead, edm
= Sugar Rush Chords | edm | A keys sound still to be voiced | keys, edm
= Anthem Stab | edm | A keys sound still to be voiced | keys, edm
= Progressive Pluck | edm | A pluck sound still to be voiced | pluck, edm
= Afro House Pluck | edm | A pluck sound still to be voiced | pluck, edm
= Tropical Pluck | edm | A pluck sound still to be voiced | pluck, edm
= Bounce Lead | edm | A lead sound still to be voiced | lead, edm
= Hypertechno Lead | edm | A lead sound still to be voiced | lead, edm
= Rawstyle Lead | edm | A lead sound still to be voiced | lead, edm
= Slap House Bass | edm | A bass sound still to be voiced | bass, edm
= Speed Garage Bass | edm | A bass sound still to be voiced | bass, edm
= Future House Bass | edm | A bass sound still to be voiced | bass, edm
= OTT Mid Bass | edm | A bass sound still to be voiced | bass, edm
= Trance Gate Pad | edm | A pad sound still to be voiced | pad, edm
= Breakdown Pad | edm | A pad sound still to be voiced | pad, edm
= Phonk Bell | edm | A bell sound still to be voiced | bell, edm

# ---------------------------------------------------------------- synthwave
= Outrun Bass | synthwave | A bass sound still to be voiced | bass, synthwave
= Pulse Bass | synthwave | A bass sound still to be voiced | bass, synthwave
= Midnight Sub | synthwave | A bass sound still to be voiced | bass, synthwave
= Darksynth Bass | synthwave | A bass sound still to be voiced | bass, synthwave
= Night Drive Lead | synthwave | A lead sound still to be voiced | lead, synthwave
= Sync Sweep Lead | synthwave | A lead sound still to be voiced | lead, synthwave
= Arcade Lead | synthwave | A lead sound still to be voiced | lead, synthwave
= Drift Lead | synthwave | A lead sound still to be voiced | lead, synthwave
= Juno Poly | synthwave | A keys sound still to be voiced | keys, synthwave
= Vapor Keys | synthwave | A keys sound still to be voiced | keys, synthwave
= Crystal EP | synthwave | A keys sound still to be voiced | keys, synthwave
= Chrome Bells | synthwave | A bell sound still to be voiced | bell, synthwave
= Neon Pad | synthwave | A pad sound still to be voiced | pad, synthwave
= Tape Memory Pad | synthwave | A pad sound still to be voiced | pad, synthwave
= Hall Choir | synthwave | A pad sound still to be voiced | pad, synthwave
= Horizon Saws | synthwave | A pad sound still to be voiced | pad, synthwave
= Strings 84 | synthwave | A pad sound still to be voiced | pad, synthwave
= Sunset Brass | synthwave | A brass sound still to be voiced | brass, synthwave
= Rooftop Stab | synthwave | A keys sound still to be voiced | keys, synthwave
= Analog Pluck | synthwave | A pluck sound still to be voiced | pluck, synthwave
= Laser Harp | synthwave | A pluck sound still to be voiced | pluck, synthwave
= Retro Arp | synthwave | A texture sound still to be voiced | texture, synthwave
= Cruise Sequence | synthwave | A texture sound still to be voiced | texture, synthwave
= Hex Tom | synthwave | A drums sound still to be voiced | drums, synthwave
)presets";
  return kText;
}

}  // namespace hm
