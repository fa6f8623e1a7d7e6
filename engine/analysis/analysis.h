#pragma once
// Offline analysis of a mono recording: short-time magnitude spectra, a pitch track, the
// sung notes in it and the onsets of the signal. Pure functions for loader and command
// threads; never the audio thread. Positions are sample indices into the analysed signal.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hm {

struct MagnitudeFrames {
  std::vector<std::vector<float>> frames;  // frame k covers samples hop*k .. hop*k + frame_size
  std::size_t frame_size = 0;
  std::size_t hop = 0;
};

struct PitchTrack {
  std::vector<float> pitches;  // Hz per frame; 0 = silent or unvoiced
  std::size_t hop = 256;       // frame k starts at sample 256 k
};

struct NoteSegment {
  std::uint64_t start_sample;
  std::uint64_t end_sample;  // exclusive
  std::uint64_t start_frame;
  std::uint64_t end_frame;  // exclusive
  std::int32_t note;        // MIDI note number
  float pitch;              // median pitch as a fractional MIDI note
  float offset_cents;
  float range_cents;
  float wobble_cents;
};

// Hann-windowed, unnormalised magnitudes of bins 0 .. frame_size / 2 of every whole frame.
// [any-thread] not the audio thread
MagnitudeFrames magnitude_frames(std::span<const float> samples, std::size_t frame_size, std::size_t hop);

// YIN-style detector, 65 to 1100 Hz, one value per 256 samples, median-smoothed.
// [any-thread] not the audio thread
PitchTrack estimate_pitch(std::span<const float> samples, float sample_rate);

// Runs of steady pitch of at least 70 ms, in time order.
// [any-thread] not the audio thread
std::vector<NoteSegment> detect_notes(const PitchTrack& track, float sample_rate);

// Closes one run of `values` (MIDI notes per frame) starting at `start_frame`: appends its
// note unless the run is shorter than `min_frames`. `half_width` smooths the course of the
// pitch for the range and wobble figures.
// [any-thread] not the audio thread
void push_note_segment(std::vector<NoteSegment>& notes, std::uint64_t start_frame,
                       std::span<const float> values, std::size_t min_frames,
                       std::size_t half_width, std::size_t hop);

// Spectral-flux onsets with an adaptive threshold, placed on the sharpest attack; ascending.
// `sensitivity` 1 is the usual setting; higher finds more.
// [any-thread] not the audio thread
std::vector<std::uint64_t> detect_onsets(std::span<const float> samples, float sample_rate, float sensitivity);

// For every index, the mean of the values within `half_width` of it (clipped at the ends).
// [any-thread]
std::vector<float> moving_average(std::span<const float> values, std::size_t half_width);

}  // namespace hm
