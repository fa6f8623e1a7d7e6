/*
 * Supplies the factory sounds as one block of text built into the program, so no preset file has
 * to be found or opened at run time. Each sound starts with a heading line and goes on with its
 * settings as name=value pairs, some of them building on an earlier sound and some carrying a step
 * sequence. The single function only hands out a view of this text; it does not parse or check it.
 * A slip in a name or value therefore compiles and can show up only where the text is read.
 */
#include "engine/dsp/calmyr/calmyr_presets.h"

namespace hm {

// The factory sounds, in list order. Levels are measured so the sounds play alike loud.
std::string_view calmyr_factory_preset_text() {
  // A heading after "=" holds name, category, description, tags and level, split by "|", so those
  // fields cannot contain that sign. "@" names the sound to start from, which here always stands
  // earlier in the list: Triplet Wobble takes over Wobble Machine and changes only lfo2_sync from
  // 1/8 to 1/8t. Changing a base thus changes its followers too, and any edit that alters loudness
  // calls for a new level. Envelopes list attack, decay, sustain and release, with sustain as a 0
  // to 1 level. In sequences "!" marks an accent, "/" a slide, "~" a tie and "r" a rest.
  static constexpr std::string_view kText = R"presets(
# ---------------------------------------------------------------- bass
= Rubber Funk | bass | Round, bouncy funk bass: a snappy filter pluck over a saw and a square, sliding on legato notes | funk,round,pluck,classic | -14.7
osc1_wave=saw osc2_wave=square osc2_fine=4 mix_osc1=0.85 mix_osc2=0.55 mix_sub=0 cutoff=800 resonance=0.5 slope=24 keytrack=third env_amount=0.55 fenv=0,200,0.1,80 fenv_velocity=0.35 filter_velocity=0.3 bass_comp=0.3 drive=0.5 out_drive=0.2 aenv=1,320,0.72,55 aenv_velocity=0.3 glide_ms=40 glide_mode=legato age=0.15

= Elastic Thumb | bass | Snappy, percussive funk bass that pops on accents and sits on the downbeat | funk,slap,snappy,velocity | -14.4
@ Rubber Funk
osc1_wave=square osc2_wave=saw cutoff=650 resonance=0.48 env_amount=0.62 fenv=0,130,0,80 filter_velocity=0.6 fenv_velocity=0.6 aenv=0,260,0.6,50

= Strut Bass | bass | Strutting sixteenth-note bass with a quick filter snap and a short, dry tail | strut,groove,pluck,dry | -10.2
osc1_wave=saw osc2_wave=saw osc2_octave=16 osc2_fine=-5 mix_osc1=0.8 mix_osc2=0.5 cutoff=520 resonance=0.42 env_amount=0.6 fenv=0,150,0.05,60 fenv_velocity=0.4 aenv=0,240,0.55,45 drive=0.35 age=0.12

= Pocket Low | bass | Warm, round low end that stays in the pocket under a busy drum part | warm,round,soft,low | -16.5
osc1_wave=triangle osc2_wave=square osc2_octave=16 mix_osc1=0.9 mix_osc2=0.35 mix_sub=0.4 cutoff=380 resonance=0.2 env_amount=0.3 fenv=2,260,0.3,90 aenv=2,400,0.8,90 keytrack=two_thirds

= Fat Fingers | bass | Thick two-saw bass with the oscillators slightly apart and a gentle fingered attack | fat,thick,detuned,warm | -17.6
osc1_wave=saw osc2_wave=saw osc2_fine=-9 mix_osc1=0.85 mix_osc2=0.85 mix_sub=0.3 cutoff=700 resonance=0.25 env_amount=0.45 fenv=3,280,0.25,100 aenv=3,500,0.8,80 drive=0.4 age=0.25

= Stadium Drive | bass | The fat two-saw bass pushed through the feedback loop and output drive for a loud rock low end | rock,drive,loud,thick | -15.9
@ Fat Fingers
feedback=0.35 drive=0.7 out_drive=0.45 cutoff=950 resonance=0.3 env_amount=0.4

= Granite Bass | bass | Hard, gritty square bass with a grinding filter and a bit of noise in the attack | gritty,hard,grind,square | -15.2
osc1_wave=square osc2_wave=narrow_pulse osc2_fine=3 mix_osc1=0.9 mix_osc2=0.5 mix_noise=0.08 noise_type=pink cutoff=600 resonance=0.55 drive=0.75 env_amount=0.5 fenv=0,180,0.2,70 aenv=0,300,0.7,60 out_drive=0.3

= Deep Pressure | bass | Deep sub-heavy bass with a slow filter bloom that fills the floor | deep,sub,low,bloom | -20.9
osc1_wave=triangle osc2_wave=saw osc2_octave=16 mix_osc1=0.8 mix_osc2=0.3 mix_sub=0.7 sub_wave=sine cutoff=260 resonance=0.2 env_amount=0.35 fenv=40,600,0.4,200 aenv=5,800,0.9,160 bass_comp=1

= Floor Shaker | bass | Sine sub under a short square click for systems that can move air | sub,club,low,click | -16.1
osc1_wave=square osc1_octave=16 mix_osc1=0.35 mix_osc2=0 mix_sub=0.9 sub_wave=sine sub_octave=-1 cutoff=300 resonance=0.1 env_amount=0.5 fenv=0,60,0,40 aenv=0,900,0.85,120 bass_comp=1

= Basement Sub | bass | Pure, steady sub with only a whisper of harmonics on top | sub,pure,steady,minimal | -15.8
osc1_wave=triangle mix_osc1=0.9 mix_osc2=0 mix_sub=0.6 sub_wave=sine cutoff=180 resonance=0 env_amount=0.1 aenv=4,600,1,150 mod1_amount=0 age=0.05

= Acid Wire | bass | Squelchy single saw through a resonant ladder, sliding and accenting like a classic line box | acid,squelch,resonant,303 | -11.9
osc1_wave=saw mix_osc1=0.9 mix_osc2=0 cutoff=420 resonance=0.78 slope=24 env_amount=0.7 fenv=0,180,0,60 fenv_velocity=0.6 filter_velocity=0.5 aenv=0,400,0.65,40 glide_ms=55 glide_mode=legato glide_curve=exponential drive=0.45

= Acid Square | bass | The acid line on a square wave: hollower, rubbery, still squelching | acid,square,hollow,squelch | -13.8
@ Acid Wire
osc1_wave=square cutoff=380 resonance=0.82

= Vinegar Line | bass | Sour, overdriven acid with the resonance near the edge and extra bite | sour,overdrive,bite,edge | -11.6
@ Acid Wire
resonance=0.86 drive=0.8 feedback=0.25 out_drive=0.35 cutoff=480 env_amount=0.8

= Reese Harlune | bass | Two saws drifting against each other: the slow phasing low end of drum and bass | reese,dnb,phasing,dark | -18.2
osc1_wave=saw osc2_wave=saw osc2_fine=-18 mix_osc1=0.85 mix_osc2=0.85 cutoff=650 resonance=0.25 env_amount=0.15 aenv=5,400,0.95,150 drive=0.4 voicing=mono lfo2_rate=0.2 lfo2_shape=sine mod=lfo2>cutoff:0.08

= Undertow Reese | bass | The drifting saws pulled lower and darker, with a slow undertow in the filter | reese,dark,slow,heavy | -18.2
@ Reese Harlune
cutoff=420 osc2_fine=-24 mix_sub=0.4 lfo2_rate=0.09

= Disco Octaves | bass | Bright octave-jumping disco bass: the square sits an octave above the saw | disco,octave,bright,dance | -11.5
osc1_wave=saw osc2_wave=square osc2_octave=4 mix_osc1=0.8 mix_osc2=0.45 cutoff=1100 resonance=0.3 env_amount=0.45 fenv=0,170,0.15,70 aenv=0,260,0.6,50

= Club Pump | bass | Short, punchy bass with a gate-tight amp for four-on-the-floor tracks | club,punch,tight,short | -9.1
osc1_wave=saw osc2_wave=square osc2_fine=7 mix_osc2=0.6 mix_sub=0.4 cutoff=800 resonance=0.35 env_amount=0.55 fenv=0,110,0,50 aenv=0,180,0.3,35 drive=0.5

= Mirror Ball | bass | Bouncy octave bass with a glassy top and a short echo | disco,bouncy,echo,glassy | -11.4
osc1_wave=square osc2_wave=saw osc2_octave=4 osc2_fine=5 mix_osc2=0.4 cutoff=1300 resonance=0.35 env_amount=0.4 fenv=0,200,0.2,80 aenv=0,300,0.5,70 delay_on=1 delay_sync=1/16 delay_mix=0.15 delay_feedback=0.25

= Neon Pop Bass | bass | Clean eighties pop bass: bright pulse, tidy decay | pop,eighties,bright,clean | -16.3
osc1_wave=wide_pulse osc2_wave=saw osc2_fine=-4 mix_osc2=0.5 cutoff=1500 resonance=0.2 env_amount=0.35 fenv=0,250,0.3,90 aenv=0,350,0.7,80

= Chrome Pulse Bass | bass | Metallic pulse bass whose width is swept by a slow LFO | chrome,pulse,pwm,metallic | -11.4
osc1_wave=variable osc1_shape=0.3 osc2_wave=narrow_pulse mix_osc2=0.45 cutoff=1000 resonance=0.3 env_amount=0.4 fenv=0,220,0.2,70 aenv=0,300,0.75,70 lfo2_rate=0.6 lfo2_shape=triangle mod=lfo2>pwm:0.35

= Synth Pop Eighths | bass | Driving eighth-note bass that cuts through a synth-pop mix | synthpop,driving,eighths,bright | -12.8
osc1_wave=saw osc2_wave=saw osc2_octave=16 osc2_fine=3 mix_osc2=0.6 cutoff=900 resonance=0.25 env_amount=0.5 fenv=0,160,0.15,60 aenv=0,220,0.6,45 drive=0.3

= Gravel Mouth | bass | Throaty, growling bass with the filter opened by velocity and a rough drive | growl,throaty,rough,velocity | -15.9
osc1_wave=sharktooth osc2_wave=square osc2_fine=-7 mix_osc2=0.7 cutoff=550 resonance=0.6 drive=0.85 feedback=0.3 env_amount=0.5 fenv=5,240,0.3,80 filter_velocity=0.7 aenv=2,300,0.8,70

= Muted Knock | bass | Dead, muted pluck like a palm-damped string: all thump, no sustain | muted,knock,thump,damped | -4.2
osc1_wave=triangle osc2_wave=square osc2_octave=16 mix_osc2=0.4 mix_sub=0.3 cutoff=350 resonance=0.15 env_amount=0.5 fenv=0,70,0,40 aenv=0,160,0,40

= Velvet Glide Bass | bass | Soft triangle-and-sine bass that glides smoothly between every note | velvet,glide,soft,smooth | -17.3
osc1_wave=triangle osc2_wave=triangle osc2_octave=16 mix_osc2=0.5 mix_sub=0.4 sub_wave=sine cutoff=500 resonance=0.1 env_amount=0.2 aenv=6,500,0.9,140 glide_ms=120 glide_mode=always glide_curve=exponential

= Slide Rail | bass | Long, slow slides on legato notes over a bright saw | slide,glide,legato,bright | -13.6
osc1_wave=saw osc2_wave=saw osc2_fine=8 mix_osc2=0.6 cutoff=850 resonance=0.35 env_amount=0.3 fenv=0,300,0.35,100 aenv=0,500,0.85,90 glide_ms=220 glide_mode=legato glide_curve=linear

= Iron Low | bass | Heavy, low-passed square with drive: a solid block of low end | heavy,iron,solid,drive | -16.4
osc1_wave=square osc2_wave=square osc2_octave=16 osc2_fine=-6 mix_osc2=0.6 cutoff=420 resonance=0.3 drive=0.7 env_amount=0.3 fenv=0,300,0.35,100 aenv=1,500,0.9,90 out_drive=0.25

= Paper Cone | bass | Thin, papery bass like a small speaker: mid-heavy and boxy | thin,boxy,lofi,small | -10.7
osc1_wave=narrow_pulse osc2_wave=saw mix_osc2=0.4 cutoff=1600 resonance=0.4 slope=12 env_amount=0.2 fenv=0,200,0.4,80 aenv=0,280,0.6,60 age=0.5

= Brass Knuckle Bass | bass | Brassy attack that swells the filter open on every note, then settles | brassy,swell,punch,attack | -18.4
osc1_wave=saw osc2_wave=saw osc2_fine=-7 mix_osc2=0.8 cutoff=500 resonance=0.2 env_amount=0.6 fenv=25,300,0.35,120 aenv=10,400,0.85,100 drive=0.4

= Tidal Pull | bass | Bass whose filter rises and falls with a slow, tide-like sweep | tidal,sweep,slow,moving | -14.6
osc1_wave=saw osc2_wave=square osc2_fine=4 mix_osc2=0.5 cutoff=500 resonance=0.45 env_amount=0.2 aenv=3,500,0.9,150 lfo2_rate=0.15 lfo2_shape=sine mod=lfo2>cutoff:0.22

= Wide Hull | bass | Duo bass: the upper key plays a detuned saw above the low hull | duo,wide,layered,hull | -15.8
voicing=duo osc1_wave=saw osc2_wave=saw osc2_fine=9 mix_osc2=0.7 mix_sub=0.3 cutoff=750 resonance=0.25 env_amount=0.4 fenv=0,260,0.3,90 aenv=2,400,0.85,100

= Sawtooth Engine | bass | Three saws stacked and driven: a revving, aggressive engine of a bass | aggressive,saw,stack,revving | -16.5
osc1_wave=saw osc2_wave=saw osc2_fine=-10 osc3_wave=saw osc3_fine=12 mix_osc2=0.75 mix_osc3=0.6 cutoff=900 resonance=0.35 drive=0.65 feedback=0.2 env_amount=0.45 fenv=0,200,0.25,80 aenv=0,350,0.85,70 out_drive=0.3

# ---------------------------------------------------------------- lead
= Long Solo | lead | Singing saw lead with vibrato on the mod wheel and a touch of glide | solo,singing,vibrato,glide | -15
osc1_wave=saw osc2_wave=saw osc2_fine=7 mix_osc2=0.7 cutoff=1800 resonance=0.3 env_amount=0.35 fenv=5,500,0.45,300 aenv=5,400,0.9,250 glide_ms=60 glide_mode=legato lfo1_rate=5.2 delay_on=1 delay_sync=1/4 delay_mix=0.18 delay_feedback=0.3

= Cathedral Solo | lead | The singing solo in a big spring and a long echo, for slow melodies | solo,spacious,echo,slow | -15.7
@ Long Solo
spring_on=1 spring_mix=0.35 spring_decay=0.8 delay_mix=0.3 delay_feedback=0.5 aenv=20,400,0.9,600

= Portamento Prince | lead | Square lead that glides all the time, with a sweet resonant edge | glide,square,sweet,portamento | -15.7
osc1_wave=square osc2_wave=saw osc2_fine=5 mix_osc2=0.55 cutoff=2000 resonance=0.45 env_amount=0.3 fenv=0,400,0.5,200 aenv=2,300,0.9,200 glide_ms=150 glide_mode=always glide_curve=exponential

= Howler | lead | Screaming driven lead with the resonance high and the feedback loop wide open | scream,driven,howl,loud | -16.1
osc1_wave=saw osc2_wave=square osc2_fine=-6 mix_osc2=0.7 feedback=0.5 drive=0.85 cutoff=1400 resonance=0.7 env_amount=0.4 fenv=10,500,0.5,200 aenv=3,300,0.9,200 out_drive=0.4

= Singing Filter | lead | A near-self-oscillating filter sings over a soft triangle | whistle,resonant,singing,soft | -11.9
osc1_wave=triangle mix_osc2=0.3 osc2_wave=saw cutoff=900 resonance=0.88 keytrack=full env_amount=0.25 fenv=30,600,0.5,300 aenv=20,400,0.9,300

= Banshee | lead | Wailing sync lead swept by the filter envelope, with a hint of vibrato | wail,sync,sweep,bright | -14.4
osc2_sync=1 osc2_semi=7 osc1_wave=saw osc2_wave=saw mix_osc1=0.4 mix_osc2=0.9 cutoff=2500 resonance=0.3 env_amount=0.3 fenv=0,700,0.3,300 aenv=2,300,0.9,250 mod=filter_env>osc2_pitch:0.4

= Wild Wire | lead | Unstable, snarling lead with heavy analog drift and a hot filter | snarl,unstable,wild,hot | -13.5
osc1_wave=sharktooth osc2_wave=saw osc2_fine=-12 mix_osc2=0.7 cutoff=1600 resonance=0.55 drive=0.7 env_amount=0.4 fenv=0,300,0.4,200 aenv=0,300,0.85,150 age=0.7

= Reed Flute | lead | Breathy, reedy lead: a narrow pulse with a little noise for the breath | breath,reed,woodwind,soft | -15.7
osc1_wave=narrow_pulse mix_osc2=0 mix_noise=0.1 noise_type=pink cutoff=1500 resonance=0.1 slope=12 env_amount=0.2 fenv=40,400,0.6,200 aenv=35,300,0.85,180 lfo1_rate=4.8

= Hollow Pipe | lead | Hollow square pipe with a soft attack, like a stopped organ pipe | hollow,pipe,square,gentle | -19.9
osc1_wave=square osc2_wave=square osc2_octave=4 mix_osc2=0.25 cutoff=1300 resonance=0.1 env_amount=0.1 aenv=25,300,0.95,200

= Ocarina Mist | lead | Pure triangle ocarina with a gentle vibrato and a misty echo | ocarina,pure,vibrato,misty | -17.1
osc1_wave=triangle mix_osc2=0 mix_noise=0.04 cutoff=2500 resonance=0.05 env_amount=0 aenv=30,300,0.9,250 lfo1_rate=5 mod1_amount=0.006 mod1_wheel=0 lfo1_shape=sine delay_on=1 delay_sync=1/4d delay_mix=0.2 delay_feedback=0.35

= Tin Horn Lead | lead | Nasal, brassy little horn lead with a quick swell | nasal,horn,brassy,bright | -16
osc1_wave=wide_pulse osc2_wave=saw osc2_fine=4 mix_osc2=0.5 cutoff=1100 resonance=0.35 slope=18 env_amount=0.45 fenv=30,200,0.5,150 aenv=15,200,0.9,150

= Mono Theremin | lead | Eerie sine-like theremin with long glide and a wavering vibrato | theremin,eerie,glide,vibrato | -18.1
osc1_wave=triangle mix_osc2=0 cutoff=900 resonance=0 slope=24 env_amount=0 aenv=60,300,1,400 glide_ms=300 glide_mode=always lfo1_rate=6 mod1_amount=0.01 mod1_wheel=0 lfo1_shape=sine

= Laser Lead | lead | Bright, cutting square lead for fast runs | bright,cutting,fast,square | -17.9
osc1_wave=square osc2_wave=square osc2_octave=4 osc2_fine=3 mix_osc2=0.5 cutoff=3500 resonance=0.25 env_amount=0.3 fenv=0,200,0.5,150 aenv=0,250,0.9,120

= Soaring Fifths | lead | Two saws a fifth apart: a big, soaring parallel lead | fifths,soaring,big,parallel | -15.9
osc1_wave=saw osc2_wave=saw osc2_semi=7 osc2_fine=3 mix_osc2=0.7 cutoff=2200 resonance=0.2 env_amount=0.3 fenv=10,600,0.5,300 aenv=5,300,0.9,300 delay_on=1 delay_sync=1/8d delay_mix=0.15

= Gospel Lead | lead | Warm, expressive lead that brightens with velocity | warm,expressive,velocity,soulful | -14.7
osc1_wave=saw osc2_wave=triangle osc2_octave=4 mix_osc2=0.5 cutoff=1300 resonance=0.2 env_amount=0.4 fenv=5,400,0.4,200 filter_velocity=0.6 aenv=5,300,0.9,200 aenv_velocity=0.5

= Saturn Ring | lead | Ringing, bell-edged lead: osc3 at a high ratio modulates the pitch | ringing,metallic,bell,space | -10.6
osc1_wave=triangle osc2_wave=square osc2_semi=19 mix_osc2=0.3 cutoff=2600 resonance=0.3 env_amount=0.2 aenv=0,700,0.6,400 osc3_semi=31 mod=osc3>pitch:0.05

= Mosquito Lead | lead | Thin, whiny, high pulse lead that buzzes above the mix | thin,whiny,buzz,high | -17.5
osc1_wave=narrow_pulse osc1_octave=4 osc2_wave=narrow_pulse osc2_octave=4 osc2_fine=-8 cutoff=4000 resonance=0.3 slope=12 env_amount=0.1 aenv=0,300,0.9,150

= Cello Lead | lead | Bowed, woody lead with a slow attack and a gentle vibrato | bowed,woody,string,slow | -14.2
osc1_wave=saw osc1_octave=16 osc2_wave=sharktooth osc2_octave=16 osc2_fine=5 mix_osc2=0.6 cutoff=1100 resonance=0.15 env_amount=0.25 fenv=120,500,0.6,300 aenv=90,300,0.9,300 lfo1_rate=5.5 mod1_amount=0.004 mod1_wheel=0 lfo1_shape=sine

= Velocity Whip | lead | Soft when touched lightly, a whip-crack of filter when struck hard | velocity,whip,dynamic,crack | -14.2
osc1_wave=saw osc2_wave=square osc2_fine=5 mix_osc2=0.6 cutoff=700 resonance=0.4 env_amount=0.7 fenv=0,220,0.2,150 fenv_velocity=1 filter_velocity=0.8 aenv=0,350,0.8,150 aenv_velocity=0.6

# ---------------------------------------------------------------- brass
= Brass Stab | brass | Short, punchy analog brass stab with a snappy filter swell | stab,punchy,short,analog | -14.4
osc1_wave=saw osc2_wave=saw osc2_fine=-8 mix_osc2=0.85 cutoff=700 resonance=0.15 env_amount=0.6 fenv=15,250,0.25,120 aenv=5,300,0.5,150

= Horn Section | brass | Full horn section: three detuned saws that swell in together | horns,section,full,swell | -20.5
osc1_wave=saw osc2_wave=saw osc2_fine=-9 osc3_wave=saw osc3_fine=10 mix_osc2=0.8 mix_osc3=0.6 cutoff=800 resonance=0.1 env_amount=0.5 fenv=60,400,0.4,250 aenv=40,400,0.9,250

= Swell Bloom | brass | Slow brass swell that blooms open over a second | swell,bloom,slow,warm | -19
osc1_wave=saw osc2_wave=square osc2_fine=6 mix_osc2=0.6 cutoff=450 resonance=0.2 env_amount=0.55 fenv=900,800,0.6,600 aenv=400,500,0.9,500

= Fanfare Edge | brass | Bright, edgy fanfare brass with a fast, open attack | fanfare,bright,rip,edgy | -16.2
osc1_wave=saw osc2_wave=saw osc2_fine=7 mix_osc2=0.8 cutoff=1500 resonance=0.25 env_amount=0.45 fenv=10,300,0.4,200 aenv=5,300,0.85,200

= Soft Tuba | brass | Round, soft low brass: a tuba line under strings or pads | tuba,low,soft,round | -17.5
osc1_wave=saw osc1_octave=16 osc2_wave=triangle osc2_octave=16 mix_osc2=0.6 cutoff=380 resonance=0.1 env_amount=0.35 fenv=50,400,0.4,200 aenv=40,400,0.9,180

= Stab Machine | brass | Hard, synthetic brass stab for house chords played one note at a time | stab,house,synthetic,hard | -11.7
osc1_wave=square osc2_wave=saw osc2_fine=5 mix_osc2=0.8 cutoff=1100 resonance=0.3 drive=0.5 env_amount=0.5 fenv=0,180,0.15,100 aenv=0,220,0.3,100 delay_on=1 delay_sync=1/8 delay_mix=0.12

= Gold Leaf | brass | Gilded, gentle brass with a wide pulse and a soft swell | gilded,gentle,pulse,warm | -20
osc1_wave=wide_pulse osc2_wave=saw osc2_fine=-5 mix_osc2=0.6 cutoff=900 resonance=0.15 env_amount=0.4 fenv=80,500,0.5,300 aenv=50,400,0.9,300

= Rasp Trumpet | brass | Raspy solo trumpet with drive on the attack and a fast vibrato | trumpet,raspy,solo,vibrato | -16.5
osc1_wave=saw osc2_wave=narrow_pulse mix_osc2=0.4 cutoff=1200 resonance=0.3 drive=0.6 env_amount=0.5 fenv=25,250,0.45,150 aenv=20,300,0.9,150 lfo1_rate=6 mod1_amount=0.005 mod1_wheel=0 lfo1_shape=sine

= Triumph Sweep | brass | Triumphant brass whose filter sweeps open with the mod wheel | triumph,sweep,wheel,bright | -17.6
osc1_wave=saw osc2_wave=saw osc2_fine=8 mix_osc2=0.85 cutoff=600 resonance=0.2 env_amount=0.45 fenv=40,400,0.5,250 aenv=20,400,0.9,250 wmod=modwheel>cutoff:0.5

= Brass Duo Fifths | brass | Duo brass: the upper of two keys takes its own voice on osc2 | duo,fifths,brass,two | -16.7
voicing=duo osc1_wave=saw osc2_wave=saw osc2_fine=4 mix_osc2=0.8 cutoff=900 resonance=0.15 env_amount=0.45 fenv=30,350,0.45,200 aenv=20,350,0.9,200
# ---------------------------------------------------------------- keys
= Glass Pluck | keys | Clear, glassy pluck with a bright short decay and a little echo | glass,pluck,clear,bright | -6.3
osc1_wave=triangle osc2_wave=square osc2_octave=4 mix_osc2=0.45 cutoff=2400 resonance=0.3 env_amount=0.45 fenv=0,180,0,150 aenv=0,500,0,300 delay_on=1 delay_sync=1/8d delay_mix=0.2 delay_feedback=0.3

= Wood Mallet | keys | Soft wooden mallet: a muted thock with a short resonant body | mallet,wood,soft,marimba | -0.6
osc1_wave=triangle osc2_wave=triangle osc2_octave=4 mix_osc2=0.5 cutoff=1200 resonance=0.5 keytrack=full env_amount=0.35 fenv=0,90,0,60 aenv=0,350,0,200

= Clav Bite | keys | Biting, funky clavinet-style pluck: narrow pulse, tight filter snap | clav,bite,funk,pluck | -10.8
osc1_wave=narrow_pulse osc2_wave=square osc2_octave=4 mix_osc2=0.35 cutoff=1000 resonance=0.45 slope=12 env_amount=0.6 fenv=0,120,0.1,60 filter_velocity=0.5 aenv=0,300,0.4,60

= Harp Drip | keys | Dripping harp-like plucks falling into a spring reverb | harp,drip,pluck,spring | -8.2
osc1_wave=triangle osc2_wave=saw osc2_fine=4 mix_osc2=0.25 cutoff=1800 resonance=0.2 keytrack=full env_amount=0.35 fenv=0,250,0,300 aenv=0,900,0,700 spring_on=1 spring_mix=0.3 spring_decay=0.6

= Toy Box | keys | Music-box plinks: high square over a bell-like triangle | toy,music box,plink,cute | -12.5
osc1_wave=square osc1_octave=4 osc2_wave=triangle osc2_octave=2 mix_osc2=0.5 cutoff=3000 resonance=0.15 env_amount=0.2 aenv=0,600,0,400 age=0.4

= Pulse Keys | keys | Playful pulse keys whose width moves with a slow LFO | pulse,pwm,playful,keys | -12.9
osc1_wave=variable osc1_shape=0.4 osc2_wave=variable osc2_shape=0.6 osc2_fine=7 cutoff=1700 resonance=0.2 env_amount=0.3 fenv=0,400,0.3,300 aenv=0,700,0.5,300 lfo2_rate=1.2 lfo2_shape=triangle mod=lfo2>pwm:0.3

= Bell Strike | keys | Struck metallic bell: osc3 cross-modulates the pitch for clangorous partials | bell,metal,strike,clang | -12.5
osc1_wave=triangle osc2_wave=triangle osc2_semi=12 osc2_fine=7 mix_osc2=0.4 osc3_semi=17 osc3_fine=20 cutoff=4000 resonance=0.1 env_amount=0.1 aenv=0,1500,0,1200 mod=osc3>pitch:0.08

= Rubber Pluck | keys | Rubbery, bouncing pluck with a hollow square body | rubber,bouncy,pluck,blip | -5.5
osc1_wave=square osc2_wave=saw osc2_fine=6 mix_osc2=0.5 cutoff=900 resonance=0.55 env_amount=0.55 fenv=0,140,0,100 aenv=0,400,0.2,150

# ---------------------------------------------------------------- pad
= Duo Haze | pad | Hazy two-voice pad: two slow saws drifting with a long spring | haze,duo,slow,drift | -17.8
voicing=duo osc1_wave=saw osc2_wave=saw osc2_fine=12 mix_osc2=0.8 cutoff=900 resonance=0.15 env_amount=0.2 fenv=1200,1500,0.6,1500 aenv=900,1000,0.9,1800 spring_on=1 spring_mix=0.3 spring_decay=0.75 age=0.35

= Analog Dusk | pad | Warm, dusky analog pad with a slow filter sweep | warm,dusk,sweep,analog | -19.5
osc1_wave=saw osc2_wave=square osc2_fine=-8 mix_osc2=0.7 cutoff=600 resonance=0.2 env_amount=0.3 fenv=1500,2000,0.5,2000 aenv=800,1000,0.9,2000 lfo2_rate=0.12 lfo2_shape=sine mod=lfo2>cutoff:0.1

= Night Drone | pad | Dark, unmoving drone with a low sub and a whisper of noise | drone,dark,night,low | -14.3
osc1_wave=saw osc1_octave=16 osc2_wave=saw osc2_octave=16 osc2_fine=-4 mix_osc2=0.7 mix_sub=0.5 mix_noise=0.05 noise_type=pink cutoff=350 resonance=0.3 env_amount=0 aenv=1500,1000,1,3000 age=0.4

= Pulse Width Choir | pad | Choir-like pad of two pulses whose widths breathe with a slow LFO | choir,pwm,vocal,lush | -20.5
osc1_wave=variable osc2_wave=variable osc2_fine=9 cutoff=1100 resonance=0.2 env_amount=0.15 fenv=600,1000,0.7,1200 aenv=500,800,0.9,1500 lfo2_rate=0.4 lfo2_shape=triangle mod=lfo2>pwm:0.45

= Cold Fifths Pad | pad | Cold, hollow fifths: squares a fifth apart with a slow attack | cold,fifths,hollow,icy | -19.4
osc1_wave=square osc2_wave=square osc2_semi=7 osc2_fine=-4 mix_osc2=0.7 cutoff=1000 resonance=0.25 env_amount=0.1 aenv=700,800,0.9,1400 spring_on=1 spring_mix=0.2

= Swamp Mist | pad | Murky, swampy pad with noise breathing through a wandering filter | murky,swamp,noise,wandering | -11.8
osc1_wave=sharktooth osc2_wave=saw osc2_fine=-15 mix_osc2=0.6 mix_noise=0.15 noise_type=pink cutoff=700 resonance=0.45 env_amount=0.1 aenv=900,1000,0.9,1800 lfo2_shape=smooth_random lfo2_rate=0.5 mod=lfo2>cutoff:0.15

= Slow Orvo Pad | pad | Slow, evolving pad where a sample-and-hold LFO steps the filter | slow,evolving,stepped,motion | -14.1
osc1_wave=saw osc2_wave=triangle osc2_octave=4 mix_osc2=0.5 cutoff=900 resonance=0.35 env_amount=0.2 aenv=1200,1000,0.9,2000 lfo2_shape=sample_hold lfo2_sync=1/8 mod=lfo2>cutoff:0.08 delay_on=1 delay_sync=1/4 delay_mix=0.25 delay_feedback=0.4

= Amber Strings | pad | Analog string ensemble: bright saws with a slow bow and a gentle vibrato | strings,ensemble,bowed,warm | -19.8
osc1_wave=saw osc2_wave=saw osc2_fine=10 osc3_wave=saw osc3_octave=4 osc3_fine=-7 mix_osc2=0.8 mix_osc3=0.4 cutoff=2000 resonance=0.1 slope=12 env_amount=0.1 aenv=350,600,0.9,900 lfo1_rate=5 mod1_amount=0.003 mod1_wheel=0 lfo1_shape=sine

= Hearth Organ | pad | Warm drawbar-style organ: footages stacked, steady and full | organ,drawbar,warm,steady | -21.5
osc1_wave=triangle osc2_wave=triangle osc2_octave=4 osc3_wave=square osc3_octave=16 osc3_fine=0 mix_osc2=0.6 mix_osc3=0.3 cutoff=3000 resonance=0 env_amount=0 aenv=5,100,1,80 mod1_amount=0

= Aurora Wash | pad | Shimmering wash: wide pulses, long echo and spring, slow wave motion | shimmer,wash,ambient,wide | -16.5
osc1_wave=variable osc2_wave=saw osc2_semi=12 osc2_fine=8 mix_osc2=0.5 cutoff=1600 resonance=0.3 env_amount=0.2 fenv=2000,2000,0.6,2500 aenv=1500,1000,0.9,3000 delay_on=1 delay_sync=1/4d delay_mix=0.3 delay_feedback=0.55 spring_on=1 spring_mix=0.3 spring_decay=0.8 lfo2_rate=0.2 lfo2_shape=sine mod=lfo2>wave:0.4

# ---------------------------------------------------------------- sequence
= Berlin Night Train | sequence | The classic Berlin-school sequence: 16ths, octave jumps, echo, filter breathing | berlin,school,sequence,hypnotic | -7.7
seq_on=1 seq_rate=1/16 seq_gate=0.45 cutoff=500 resonance=0.55 env_amount=0.45 fenv=0,160,0.05,80 aenv=0,200,0.2,80 delay_on=1 delay_sync=1/8d delay_mix=0.25 delay_feedback=0.45 lfo2_rate=0.08 lfo2_shape=sine mod=lfo2>cutoff:0.18
seq: 0 12 7 0 15 12 7 3 0 12 7 0 15 12 10 7

= Mirror Lake Sequencer | sequence | Calm, rippling sequence in fifths with a spring reflection | calm,ripple,fifths,reflective | -10.2
seq_on=1 seq_rate=1/8 seq_gate=0.6 osc1_wave=triangle osc2_wave=square osc2_octave=4 mix_osc2=0.4 cutoff=1400 resonance=0.3 env_amount=0.3 fenv=0,250,0.2,150 aenv=0,400,0.3,200 spring_on=1 spring_mix=0.3 spring_decay=0.7
seq: 0 7 12 7 19 12 7 12 0 7 14 7 19 14 12 7

= Clockwork Orbit | sequence | Twelve-step loop that turns against the bar like a clock's gears | clockwork,twelve,loop,mechanical | -9.5
seq_on=1 seq_rate=1/16 seq_gate=0.4 osc1_wave=square osc2_wave=saw osc2_fine=5 mix_osc2=0.5 cutoff=800 resonance=0.5 env_amount=0.5 fenv=0,140,0.05,70 aenv=0,180,0.2,60 delay_on=1 delay_sync=1/8 delay_mix=0.15
seq: 0 0! 12 0 7 0 10! 0 12 7 3 0

= Outrun Bass | sequence | Driving eighties night-drive bass: steady 16ths with octave pops | outrun,synthwave,driving,octave | -13.4
seq_on=1 seq_rate=1/16 seq_gate=0.55 osc1_wave=saw osc2_wave=saw osc2_fine=-6 mix_osc2=0.7 cutoff=700 resonance=0.3 env_amount=0.5 fenv=0,150,0.1,60 aenv=0,200,0.5,50 drive=0.4
seq: 0 0 12 0 0 0 12 0 0 0 12 0 0 12 0 12

= Midnight Highway | sequence | Pulsing night-drive arpeggio line with long delay trails | midnight,drive,delay,pulse | -13.4
seq_on=1 seq_rate=1/16 seq_gate=0.5 osc1_wave=square osc2_wave=saw osc2_fine=6 mix_osc2=0.6 cutoff=1000 resonance=0.35 env_amount=0.4 fenv=0,200,0.1,80 aenv=0,250,0.3,80 delay_on=1 delay_sync=1/8d delay_mix=0.3 delay_feedback=0.5
seq: 0 7 12 15 12 7 0 7 -2 5 10 14 10 5 -2 5

= Chrome Grid | sequence | Hard-edged, robotic grid pattern with accents that bite | robotic,grid,accent,hard | -9.3
seq_on=1 seq_rate=1/16 seq_gate=0.35 osc1_wave=narrow_pulse osc2_wave=square osc2_fine=4 cutoff=900 resonance=0.6 env_amount=0.55 fenv=0,120,0,50 aenv=0,150,0.2,40 drive=0.5
seq: 0! 0 12 r 0! 3 r 7 0! 0 12 r 10 7! r 5

= Warehouse Acid | sequence | Relentless acid line with slides and accents for warehouse nights | acid,warehouse,bassline,slide | -9.8
seq_on=1 seq_rate=1/16 seq_gate=0.5 osc1_wave=saw mix_osc2=0 cutoff=380 resonance=0.8 env_amount=0.7 fenv=0,170,0,60 aenv=0,250,0.6,40 drive=0.5 glide_ms=60 glide_mode=legato
seq: 0 0! 12/ 0 r 0 3! 0 0 12! 10/ 0 r 7 0! 5

= Steel Loop | sequence | Metallic synced loop where each accent bends the sync harder | steel,metallic,sync,loop | -9.1
seq_on=1 seq_rate=1/16 seq_gate=0.45 osc2_sync=1 osc2_semi=12 mix_osc1=0.4 mix_osc2=0.8 cutoff=1800 resonance=0.3 env_amount=0.4 fenv=0,180,0.1,80 aenv=0,220,0.3,60 mod=filter_env>osc2_pitch:0.3
seq: 0 0 7! 0 0 12 0 7! 0 0 3 0 5! 0 7 0

= Rolling Machine | sequence | Rolling triplet bassline machine with a round, dark tone | rolling,triplet,bassline,dark | -9.6
seq_on=1 seq_rate=1/16t seq_gate=0.5 osc1_wave=saw osc2_wave=square osc2_octave=16 mix_osc2=0.5 cutoff=450 resonance=0.35 env_amount=0.45 fenv=0,160,0.1,60 aenv=0,200,0.4,50
seq: 0 0 12 0 0 10 0 0 7 0 0 5

= Pulse Cathedral | sequence | Slow, reverent sequence of pulses under a long spring | reverent,slow,spring,pulse | -18.3
seq_on=1 seq_rate=1/8 seq_gate=0.8 osc1_wave=variable osc2_wave=variable osc2_fine=7 cutoff=1200 resonance=0.25 env_amount=0.3 fenv=10,400,0.3,300 aenv=10,500,0.6,400 spring_on=1 spring_mix=0.4 spring_decay=0.85 lfo2_rate=0.3 lfo2_shape=sine mod=lfo2>pwm:0.3
seq: 0 7 12 7 3 10 15 10 0 7 12 19 17 15 12 7

= Signal Bounce | sequence | Bouncing signal-like blips with ties and rests | bounce,blip,playful,rests | -7.9
seq_on=1 seq_rate=1/16 seq_gate=0.4 osc1_wave=square osc1_octave=4 mix_osc2=0.3 cutoff=2000 resonance=0.4 env_amount=0.4 fenv=0,100,0,50 aenv=0,140,0.2,50 delay_on=1 delay_sync=1/16 delay_mix=0.2 delay_feedback=0.3
seq: 0 r 12 r 24 12~ 12 r 0 r 7 r 19 7~ 7 r

= Ghost Train | sequence | Shadowy, muffled train rhythm rolling through the fog | ghost,muffled,dark,rhythm | -11
seq_on=1 seq_rate=1/16 seq_gate=0.6 osc1_wave=saw osc2_wave=saw osc2_fine=-10 mix_noise=0.1 noise_type=pink cutoff=400 resonance=0.4 env_amount=0.3 fenv=0,200,0.1,100 aenv=0,250,0.4,100 delay_on=1 delay_sync=1/4d delay_mix=0.3 delay_feedback=0.5
seq: 0 0 0! 0 -5 -5 -5! -5 -2 -2 -2! -2 -7 -7 -7! -7

= Electro Funk Line | sequence | Syncopated electro-funk bassline with ghost notes and octave snaps | electro,syncopated,bassline,groove | -8.8
seq_on=1 seq_rate=1/16 seq_gate=0.4 osc1_wave=square osc2_wave=saw osc2_fine=5 mix_osc2=0.6 cutoff=750 resonance=0.45 env_amount=0.55 fenv=0,130,0.05,50 aenv=0,170,0.3,40
seq: 0! r 0 12 r 0 r 10! 0 r 7 r 0! 12 r 3

= Glass Arcade | sequence | Bright arcade melody loop in glassy squares | arcade,chiptune,bright,melody | -15.5
seq_on=1 seq_rate=1/16 seq_gate=0.5 osc1_wave=square osc1_octave=4 osc2_wave=narrow_pulse osc2_octave=4 osc2_fine=5 mix_osc2=0.4 cutoff=3500 resonance=0.2 env_amount=0.2 aenv=0,200,0.5,60
seq: 0 4 7 12 16 12 7 4 2 5 9 14 17 14 9 5
# ---------------------------------------------------------------- arp
= Spiral Arp | arp | Spiralling two-octave arpeggio up and down through a held chord | spiral,updown,classic,sixteenths | -11.3
arp_on=1 arp_mode=up_down arp_octaves=2 arp_rate=1/16 arp_gate=0.5 osc1_wave=saw osc2_wave=square osc2_fine=5 mix_osc2=0.5 cutoff=1400 resonance=0.35 env_amount=0.4 fenv=0,150,0.1,80 aenv=0,200,0.4,80 delay_on=1 delay_sync=1/8d delay_mix=0.2

= Rising Ladder Arp | arp | Three octaves climbing step by step, the filter opening as it goes | rising,ladder,up,climb | -10.2
arp_on=1 arp_mode=up arp_octaves=3 arp_rate=1/16 arp_gate=0.45 osc1_wave=square mix_osc2=0.4 cutoff=700 resonance=0.45 keytrack=full env_amount=0.4 fenv=0,140,0.1,60 aenv=0,180,0.3,60

= Falling Water Arp | arp | Notes tumbling downward like water over stones | falling,water,down,liquid | -9.3
arp_on=1 arp_mode=down arp_octaves=2 arp_rate=1/16t arp_gate=0.6 osc1_wave=triangle osc2_wave=triangle osc2_octave=4 mix_osc2=0.4 cutoff=2000 resonance=0.3 env_amount=0.3 fenv=0,200,0,100 aenv=0,300,0.2,150 spring_on=1 spring_mix=0.3

= Dice Arp | arp | Random notes from the held chord, rolled fresh each step | random,dice,chance,bleep | -9.7
arp_on=1 arp_mode=random arp_octaves=2 arp_rate=1/16 arp_gate=0.4 osc1_wave=square osc2_wave=saw osc2_fine=7 mix_osc2=0.4 cutoff=1600 resonance=0.4 env_amount=0.35 fenv=0,120,0,60 aenv=0,160,0.2,60 lfo2_shape=sample_hold lfo2_sync=1/16 mod=lfo2>cutoff:0.1

= Shuffle Arp | arp | Swung eighths arpeggio with a lazy, shuffling feel | shuffle,swing,lazy,groove | -8.7
arp_on=1 arp_mode=up arp_octaves=1 arp_rate=1/8 arp_gate=0.55 arp_swing=0.25 osc1_wave=saw osc2_wave=triangle osc2_octave=4 mix_osc2=0.5 cutoff=1200 resonance=0.3 env_amount=0.4 fenv=0,200,0.1,100 aenv=0,250,0.4,100

= Trance Gate Arp | arp | Gated trance pulses with a bright saw stack and a wide echo | trance,gate,saw,euphoric | -12
arp_on=1 arp_mode=up arp_octaves=2 arp_rate=1/16 arp_gate=0.3 osc1_wave=saw osc2_wave=saw osc2_fine=10 mix_osc2=0.8 cutoff=2200 resonance=0.25 env_amount=0.3 fenv=0,150,0.2,80 aenv=0,150,0.8,40 delay_on=1 delay_sync=1/8d delay_mix=0.25 delay_feedback=0.45

= Latch Cascade | arp | Latched cascade that keeps running after the keys are let go | latch,cascade,hold,running | -11.6
arp_on=1 arp_latch=1 arp_mode=up_down arp_octaves=3 arp_rate=1/16 arp_gate=0.5 osc1_wave=wide_pulse osc2_wave=saw osc2_fine=-6 mix_osc2=0.5 cutoff=1500 resonance=0.3 env_amount=0.35 fenv=0,160,0.1,80 aenv=0,200,0.3,80

= Legato Arp Glide | arp | Full-length arpeggio notes that glide into each other | legato,glide,smooth,gliding | -14.9
arp_on=1 arp_mode=order arp_octaves=2 arp_rate=1/8 arp_gate=1 glide_ms=70 glide_mode=legato osc1_wave=saw osc2_wave=square osc2_fine=4 mix_osc2=0.5 cutoff=1300 resonance=0.35 env_amount=0.3 aenv=2,300,0.8,120

= Bubble Arp | arp | Bubbling resonant blips in thirty-seconds | bubble,blip,fast,resonant | -2
arp_on=1 arp_mode=up_down arp_octaves=2 arp_rate=1/32 arp_gate=0.5 osc1_wave=triangle mix_osc2=0.3 cutoff=900 resonance=0.7 env_amount=0.5 fenv=0,60,0,30 aenv=0,80,0.2,30

= Eighth Note Pulse Arp | arp | Steady eighth-note pulse for chords held under a song | eighths,steady,pulse,simple | -15.4
arp_on=1 arp_mode=up arp_octaves=1 arp_rate=1/8 arp_gate=0.5 osc1_wave=square osc2_wave=saw osc2_fine=6 mix_osc2=0.6 cutoff=1100 resonance=0.2 env_amount=0.35 fenv=0,200,0.2,100 aenv=0,250,0.5,100

# ---------------------------------------------------------------- sync
= Sync Tear | sync | Tearing hard-sync lead: the filter envelope rips osc2's pitch down | sync,tear,rip,aggressive | -16.4
osc2_sync=1 osc2_semi=12 mix_osc1=0.3 mix_osc2=0.9 cutoff=2800 resonance=0.25 drive=0.4 env_amount=0.2 fenv=0,450,0.1,200 aenv=0,300,0.9,200 mod=filter_env>osc2_pitch:0.5

= Sync Sweep | sync | Slow, vocal sync sweep driven by an LFO | sync,sweep,vocal,slow | -14.1
osc2_sync=1 osc2_semi=5 mix_osc1=0.3 mix_osc2=0.9 cutoff=2400 resonance=0.3 env_amount=0.2 aenv=5,300,0.9,250 lfo2_rate=0.5 lfo2_shape=triangle mod=lfo2>osc2_pitch:0.3

= Wheel of Sync | sync | Sync amount ridden on the mod wheel for expressive leads | sync,wheel,expressive,lead | -15.3
osc2_sync=1 osc2_semi=0 mix_osc1=0.3 mix_osc2=0.9 cutoff=2600 resonance=0.25 env_amount=0.2 aenv=3,300,0.9,250 wmod=modwheel>osc2_pitch:0.6

= Sync Bass Bark | sync | Barking sync on a low note: a fast envelope snarl at each hit | bark,snarl,low,punchy | -13.1
osc2_sync=1 osc2_semi=12 osc1_octave=16 osc2_octave=16 mix_osc1=0.5 mix_osc2=0.8 mix_sub=0.3 cutoff=1500 resonance=0.3 drive=0.5 env_amount=0.4 fenv=0,120,0,60 aenv=0,250,0.6,60 mod=filter_env>osc2_pitch:0.35

= Metal Sync Stab | sync | Metallic synced stab for hard electronic hits | metal,stab,hard,electronic | -7.3
osc2_sync=1 osc2_semi=19 mix_osc1=0.3 mix_osc2=0.9 cutoff=3000 resonance=0.35 drive=0.6 env_amount=0.4 fenv=0,150,0,80 aenv=0,200,0.2,80 mod=filter_env>osc2_pitch:0.25 delay_on=1 delay_sync=1/8 delay_mix=0.15

= Sync Riser | sync | Slow rising sync sweep for builds and transitions | riser,build,sweep,transition | -14.1
osc2_sync=1 mix_osc1=0.3 mix_osc2=0.9 cutoff=1500 resonance=0.35 env_amount=0.5 fenv=3000,2000,1,500 aenv=1500,1000,1,500 mod=filter_env>osc2_pitch:0.8

= Vowel Sync | sync | Talking sync lead whose resonant filter shapes vowels | vowel,talking,formant,sync | -10.9
osc2_sync=1 osc2_semi=7 mix_osc1=0.3 mix_osc2=0.9 cutoff=1100 resonance=0.65 env_amount=0.3 aenv=3,300,0.9,250 lfo2_rate=1.5 lfo2_shape=triangle mod=lfo2>cutoff:0.15

= Sync Arp Sparks | sync | Sparkling synced arpeggio that throws off bright sparks | sparks,arpeggio,sync,bright | -8
arp_on=1 arp_mode=up arp_octaves=2 arp_rate=1/16 arp_gate=0.4 osc2_sync=1 osc2_semi=14 mix_osc1=0.3 mix_osc2=0.9 cutoff=3000 resonance=0.3 env_amount=0.3 fenv=0,120,0,60 aenv=0,150,0.2,60 mod=filter_env>osc2_pitch:0.2 delay_on=1 delay_sync=1/8d delay_mix=0.2

# ---------------------------------------------------------------- fx
= Laser Zap | fx | Classic zap: a fast downward pitch sweep from high above | laser,zap,sweep,retro | -7.1
osc1_wave=square mix_osc2=0 cutoff=5000 resonance=0.2 env_amount=0 fenv=0,150,0,100 aenv=0,250,0,150 mod=filter_env>pitch:1

= Photon Blaster | fx | Rapid-fire blaster shots with sync and a pitch dive | blaster,shot,sci-fi,sync | -3
osc2_sync=1 osc2_semi=24 mix_osc1=0.2 mix_osc2=0.9 cutoff=4000 resonance=0.3 env_amount=0 fenv=0,100,0,60 aenv=0,200,0,100 mod=filter_env>pitch:0.8 delay_on=1 delay_sync=1/16 delay_mix=0.25 delay_feedback=0.4

= Desert Wind | fx | Howling wind: filtered noise with a wandering resonant peak | wind,noise,howl,desert | 0.8
mix_osc1=0 mix_osc2=0 mix_noise=1 cutoff=900 resonance=0.75 drive=0.4 keytrack=off env_amount=0 aenv=900,1000,1,1500 lfo2_shape=smooth_random lfo2_rate=0.3 mod=lfo2>cutoff:0.3 mod1_amount=0

= Storm Front | fx | Rumbling storm of pink noise and low saws with a long spring | storm,thunder,rumble,noise | -12.2
osc1_wave=saw osc1_octave=32 mix_osc2=0 mix_noise=0.7 noise_type=pink cutoff=400 resonance=0.4 env_amount=0 aenv=400,1000,1,2000 spring_on=1 spring_mix=0.5 spring_decay=0.9 lfo2_shape=smooth_random lfo2_rate=0.8 mod=lfo2>amp:0.3

= Noise Riser | fx | White-noise riser: the filter climbs over four seconds | riser,noise,build,sweep | -4
mix_osc1=0 mix_osc2=0 mix_noise=1 cutoff=400 resonance=0.55 drive=0.4 keytrack=off env_amount=0.8 fenv=4000,1000,1,500 aenv=1000,1000,1,500 mod1_amount=0

= Pitch Riser | fx | Saws pulled up an octave by a slow envelope | riser,pitch,build,tension | -15.7
osc1_wave=saw osc2_wave=saw osc2_fine=12 mix_osc2=0.7 cutoff=1800 resonance=0.3 env_amount=0 fenv=3000,1000,1,800 aenv=500,1000,1,600 mod=filter_env>pitch:0.5

= Murmel Call | fx | Burbling alien chatter: a sample-and-hold LFO steps the pitch | alien,chatter,random,burble | -14.9
osc1_wave=square mix_osc2=0.4 cutoff=1200 resonance=0.6 env_amount=0 aenv=5,300,1,300 lfo2_shape=sample_hold lfo2_rate=9 mod=lfo2>pitch:0.15

= Bubble Pop | fx | Popping bubbles: short resonant blips with an upward pitch flick | bubble,pop,blip,water | 3.8
osc1_wave=triangle mix_osc2=0.5 osc2_wave=square cutoff=900 resonance=0.75 keytrack=full env_amount=0.5 fenv=0,80,0,40 aenv=0,160,0,80 mod=filter_env>pitch:-0.25

= UFO Landing | fx | Wobbling saucer with a fast pitch warble | ufo,warble,sci-fi,descend | -12.7
osc1_wave=triangle osc2_wave=square osc2_semi=7 mix_osc2=0.4 cutoff=2000 resonance=0.4 env_amount=0 fenv=0,3000,0,1000 aenv=100,1000,1,800 lfo2_rate=7 lfo2_shape=sine mod=lfo2>pitch:0.06

= Static Sweep | fx | Crackling static swept by the mod wheel from dull to fizzing | static,crackle,wheel,noise | 0.7
mix_osc1=0.2 mix_osc2=0 mix_noise=0.8 cutoff=600 resonance=0.5 env_amount=0 aenv=50,500,1,300 wmod=modwheel>cutoff:0.6 mod1_amount=0

# ---------------------------------------------------------------- perc
= Analog Kick | perc | Round analog kick: a triangle with a fast pitch drop | kick,analog,round,drum | -6.4
osc1_wave=triangle mix_osc2=0 mix_sub=0.5 sub_wave=sine cutoff=400 resonance=0.1 keytrack=off env_amount=0 fenv=0,45,0,40 aenv=0,350,0,120 mod=filter_env>pitch:0.6 mod1_amount=0

= Punch Kick | perc | Punchy, short kick with a clicky attack and drive | kick,punch,click,drive | -4.7
osc1_wave=triangle mix_osc2=0 cutoff=800 resonance=0.2 keytrack=off drive=0.6 env_amount=0.3 fenv=0,30,0,30 aenv=0,220,0,80 mod=filter_env>pitch:0.8 mod1_amount=0

= Filter Kick | perc | Kick made from the ladder ringing at full resonance | kick,resonant,sine,tuned | -1.9
osc1_wave=triangle mix_osc1=0.5 mix_osc2=0 cutoff=110 resonance=0.9 keytrack=two_thirds env_amount=0.55 fenv=0,60,0,40 aenv=0,400,0,150 mod1_amount=0

= Deep Tom | perc | Tuned tom with a long, falling pitch | tom,tuned,deep,drum | -4.4
osc1_wave=triangle mix_osc2=0 mix_noise=0.05 cutoff=700 resonance=0.2 env_amount=0.2 fenv=0,150,0,100 aenv=0,500,0,200 mod=filter_env>pitch:0.2 mod1_amount=0

= Synth Snare | perc | Electronic snare: noise burst over a short tone | snare,noise,electronic,drum | -0.8
osc1_wave=triangle osc1_octave=4 mix_osc2=0 mix_noise=0.8 cutoff=3500 resonance=0.2 keytrack=off env_amount=0.3 fenv=0,120,0,80 aenv=0,180,0,100 mod1_amount=0

= Zap Perc | perc | Tiny percussive zap for electro rhythms | zap,electro,tiny,click | 0.7
osc1_wave=square mix_osc2=0 cutoff=3000 resonance=0.4 env_amount=0.2 fenv=0,40,0,30 aenv=0,90,0,40 mod=filter_env>pitch:0.5 mod1_amount=0

= Noise Tick | perc | Crisp hat-like tick of filtered white noise | tick,hat,noise,crisp | 2.7
mix_osc1=0 mix_osc2=0 mix_noise=1 cutoff=7000 resonance=0.3 keytrack=off slope=12 env_amount=0 drive=0.5 aenv=0,110,0,50 mod1_amount=0

= Cowbell Clank | perc | Clanky cowbell from two detuned squares about a sixth apart | cowbell,clank,metal,drum | -6.4
osc1_wave=square osc2_wave=square osc2_semi=8 osc2_fine=-20 mix_osc2=0.8 cutoff=2500 resonance=0.5 slope=12 env_amount=0.3 fenv=0,100,0,80 aenv=0,250,0,120 mod1_amount=0

# ---------------------------------------------------------------- modern
= Wobble Machine | modern | Tempo-synced wobble: an LFO swings the filter in eighths | wobble,dubstep,bass,lfo | -18.2
osc1_wave=saw osc2_wave=square osc2_fine=-8 mix_osc2=0.8 mix_sub=0.5 cutoff=300 resonance=0.5 drive=0.6 env_amount=0 aenv=2,300,1,120 lfo2_sync=1/8 lfo2_shape=sine lfo2_retrig=1 mod=lfo2>cutoff:0.45

= Triplet Wobble | modern | The wobble swung into triplets for a lurching groove | wobble,triplet,lurch,groove | -18
@ Wobble Machine
lfo2_sync=1/8t

= Wheel Wobble | modern | Fast sixteenth wobble on a triangle, the mod wheel adding vibrato on top | wobble,wheel,live,expressive | -17.4
osc1_wave=saw osc2_wave=saw osc2_fine=-10 mix_osc2=0.8 mix_sub=0.4 cutoff=350 resonance=0.45 drive=0.5 env_amount=0 aenv=2,300,1,120 lfo2_sync=1/16 lfo2_shape=triangle mod=lfo2>cutoff:0.4

= Long Boom | modern | Long sub boom with a pitch drop, for trap and hip-hop | boom,808,trap,long | -16.2
osc1_wave=triangle mix_osc2=0 mix_sub=0.6 sub_wave=sine cutoff=300 resonance=0.1 drive=0.5 env_amount=0 fenv=0,80,0,60 aenv=0,2500,0,300 mod=filter_env>pitch:0.15 mod1_amount=0

= Short Boom | modern | The sub boom cut short for fast patterns | boom,808,short,punch | -10.2
@ Long Boom
aenv=0,500,0,100

= Neuro Grind | modern | Grinding neuro texture: detuned saws, heavy drive and a sample-and-hold filter | neuro,grind,texture,harsh | -15.8
osc1_wave=saw osc2_wave=sharktooth osc2_fine=-14 mix_osc2=0.8 feedback=0.45 drive=0.9 cutoff=700 resonance=0.6 env_amount=0 aenv=1,300,1,100 lfo2_shape=sample_hold lfo2_sync=1/16 mod=lfo2>cutoff:0.25 out_drive=0.4

= Talking Bass | modern | Yapping, vowel-like bass with the resonance riding the filter envelope | talking,vowel,yap,resonant | -14.1
osc1_wave=saw osc2_wave=square osc2_fine=6 mix_osc2=0.7 cutoff=500 resonance=0.7 env_amount=0.5 fenv=20,250,0.2,100 aenv=2,300,0.9,100 mod=filter_env>resonance:0.2

= Hoover Rush | modern | Rushing, hollering hoover: detuned pulses gliding between notes | hoover,rave,swoop,hollering | -16.7
osc1_wave=variable osc2_wave=saw osc2_fine=-20 osc3_wave=saw osc3_fine=18 mix_osc2=0.8 mix_osc3=0.6 cutoff=2500 resonance=0.2 env_amount=0 fenv=0,200,0,200 aenv=10,300,1,400 glide_ms=80

= Future Pluck | modern | Bright, glossy pluck for modern pop chords played note by note | future,pluck,glossy,bright | -8.1
osc1_wave=saw osc2_wave=saw osc2_fine=12 mix_osc2=0.8 cutoff=1500 resonance=0.3 env_amount=0.55 fenv=0,180,0,120 aenv=0,450,0,250 delay_on=1 delay_sync=1/8d delay_mix=0.2 spring_on=1 spring_mix=0.2

= Sidestep Sub | modern | Clean sub bass with a sidestepping glide for garage and grime | sub,bass,glide,garage | -16.5
osc1_wave=triangle mix_osc2=0 mix_sub=0.6 sub_wave=sine cutoff=350 resonance=0.1 env_amount=0.2 aenv=2,400,0.9,100 glide_ms=90 glide_mode=legato mod1_amount=0
)presets";
  // The view points into a string literal, which lives as long as the program, so callers may keep
  // it or slices of it without copying, and calls allocate nothing. The text is a raw string:
  // quotes and backslashes need no escaping, line breaks count as written, and only a closing
  // parenthesis followed by the word presets and a quote ends it. It starts with a line break,
  // because the literal opens at the end of its line, so a reader meets an empty first line before
  // the first section mark.
  return kText;
}

}  // namespace hm
